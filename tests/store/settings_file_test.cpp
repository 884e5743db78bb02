// The settings record as read from a file of any length.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "store/settings_file.h"

namespace {

// Every length from empty to a record with 16 bytes after it: a whole valid
// record (year 1999) is read from its first 104 bytes, anything shorter is
// refused and leaves the record as it was. Each length in a buffer of its
// own size, so that a read past the end shows under the sanitizers.
TEST(SettingsFile, DecodesEveryLength)
{
    std::string record(kSettingsRecordSize, '\0');
    record[0] = static_cast<char>(kSettingsRecordSize);
    record[4] = static_cast<char>(1999 & 0xFF);
    record[5] = static_cast<char>(1999 >> 8);
    const std::string longer = record + std::string(16, '\x7F');
    for (size_t len = 0; len <= longer.size(); ++len) {
        SCOPED_TRACE(len);
        const std::vector<uint8_t> bytes(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(len));
        SettingsRecord r;
        r.releaseDate.year = 2011;
        const bool read = DecodeSettings(bytes.data(), bytes.size(), &r);
        EXPECT_EQ(read, len >= kSettingsRecordSize);
        EXPECT_EQ(r.releaseDate.year, read ? 1999 : 2011);
    }
}

}  // namespace
