/*
 * Adds up the bytes of two files and turns each sum into a short text, without comparing the two;
 * a missing name or a failed read ends as a message in the outcome.
 */
#include "core/checksum.h"

#include "core/byte_sum.h"
#include "core/file_io.h"

#include <exception>
#include <memory>

namespace kestrova {

std::uint64_t ByteSum(const std::string& path) {
    File file = File::OpenRead(path);
    file.AdviseSequential();
    auto block = std::make_unique_for_overwrite<char[]>(kChecksumBlock);
    std::uint64_t sum = 0;
    for (;;) {
        const std::size_t got = file.ReadFull(block.get(), kChecksumBlock);
        sum += SumBytes(reinterpret_cast<const unsigned char*>(block.get()), got);
        // A short read means the end, so a file that exactly fills its last block takes one more
        // read, which gets 0 bytes.
        if (got < kChecksumBlock) break;
    }
    file.Close();
    return sum;
}

std::string ChecksumText(std::uint64_t sum) {
    const std::string text = std::to_string(sum);
    // From ten digits on, the first is dropped and the next seven kept: 1234567890 gives 2345678.
    return sum > 999999999 ? text.substr(1, 7) : text;
}

ChecksumOutcome RunChecksum(const std::string& firstPath, const std::string& secondPath) {
    static const char* const kFailed = "File not found or some unexpected error.";
    ChecksumOutcome outcome;
    if (firstPath.empty()) {
        outcome.MessageText = "Enter the name of the first file.";
        return outcome;
    }
    if (secondPath.empty()) {
        outcome.MessageText = "Enter the name of the second file.";
        return outcome;
    }
    try {
        outcome.FirstText = ChecksumText(ByteSum(firstPath));
        // Reached only once the first text is stored, which a failure here leaves in place.
        outcome.SecondText = ChecksumText(ByteSum(secondPath));
    } catch (const std::exception&) {
        // Which file failed shows in which texts are present; the message is the same.
        outcome.MessageText = kFailed;
    }
    return outcome;
}

} // namespace kestrova
