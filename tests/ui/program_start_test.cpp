// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The windowed program as started from a shell: --help and --version answer
// without a display, and without one the program says so and ends with status 1
// instead of aborting.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

// Runs the built program with `arguments` in an environment without a display:
// no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, plus `extra`.
struct Run {
    // These starting values stand for a run that gave no result, so a program that never started
    // or never ended fails the tests' checks.
    int status = -1;
    bool crashed = true;
    QString out;
    QString err;
};

// `extra` is applied after the three removals, so a test can put DISPLAY back with a value of its
// own.
Run RunProgram(const QStringList& arguments, const QStringList& extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    // Only the first '=' separates name from value: "DISPLAY=:917" sets ":917", and "DISPLAY="
    // sets an empty value, which is not the same as an unset variable.
    for (const QString& setting : extra)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(KESTROVA_PROGRAM, arguments);
    Run run;
    // False after a minute without an end, and also when the program could not be started. The
    // second wait lets the killed process finish before `program` is destroyed.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    // The exit code means something only after a normal exit, so the tests check `crashed` before
    // they compare `status`.
    run.crashed = program.exitStatus() != QProcess::NormalExit;
    run.status = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// A display name that no X server answers: one without a socket in /tmp/.X11-unix.
QString AbsentDisplay() {
    // Counts up to the first number without a socket: with X917 present and X918 absent the result
    // is ":918".
    for (int n = 917;; ++n)
        if (!QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n))) return QString(":%1").arg(n);
}

const char* const kNoDisplay = "kestrova: no display found.";

} // namespace

class ProgramStartTest : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplayItSaysSoAndEnds_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::newRow("nothing names a display") << QStringList{};
        QTest::newRow("an X display that is not there") << QStringList{"DISPLAY=" + AbsentDisplay()};
        QTest::newRow("an empty DISPLAY") << QStringList{"DISPLAY="};
    }
    void withoutADisplayItSaysSoAndEnds() {
        QFETCH(QStringList, environment);
        const Run run = RunProgram({}, environment);
        QVERIFY(!run.crashed);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(kNoDisplay), qPrintable(run.err));
        QVERIFY2(run.err.contains("kestrova-cli"), qPrintable(run.err));
        // "Reinstalling" is from Qt's own message when it finds no usable platform plugin, the one
        // it prints before aborting.
        QVERIFY2(!run.err.contains("Reinstalling"), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("contains");
        QTest::newRow("--help") << QStringList{"--help"} << "Usage: kestrova [--help | --version]"
                                << "  --version  output version information and exit\n";
        QTest::newRow("--version") << QStringList{"--version"}
                                   << "kestrova (Kestrova) " KESTROVA_VERSION
                                   << "\nCopyright (C) 2026 The Kestrova developers\n";
        // -reverse is an option Qt itself understands; --help has to be found behind it too.
        QTest::newRow("--help after a Qt option") << QStringList{"-reverse", "--help"}
                                                  << "Usage: kestrova [--help | --version]"
                                                  << "kestrova-cli --help";
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        QFETCH(QString, contains);
        const Run run = RunProgram(arguments);
        QVERIFY(!run.crashed);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.section('\n', 0, 0), firstLine);
        QVERIFY2(run.out.contains(contains), qPrintable(run.out));
        QVERIFY(run.out.endsWith('\n'));
        // Standard error is compared whole, so even a warning printed by a library fails the row.
        QCOMPARE(run.err, QString());
    }

    // The copyright lines as GNU programs print them.
    void versionNamesTheLicence() {
        const Run run = RunProgram({"--version"});
        // Skipping empty parts drops the piece after the final newline and any blank lines. The
        // comparison then leaves out the first line, which holds the version.
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.mid(1), (QStringList{
                                   "Copyright (C) 2026 The Kestrova developers",
                                   "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.",
                                   "This is free software: you are free to change and redistribute it.",
                                   "There is NO WARRANTY, to the extent permitted by law."}));
    }
};

// Without a GUI application object the test itself needs no display either.
QTEST_GUILESS_MAIN(ProgramStartTest)
#include "program_start_test.moc"
