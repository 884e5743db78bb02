/*
 * Keeps the program's inputs between runs as one fixed 104-byte record in tovela.pref, written
 * byte by byte in little-endian order, so the file reads the same on any host. EncodeSettings and
 * DecodeSettings convert between SettingsRecord and those bytes. PrepareWorkFolder must run first:
 * LoadSettings searches from the g_programFolder it sets, and ClaimWorkFolder uses its
 * g_workFolder.
 */
#include "store/settings_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "store/folders.h"
#include "platform/system/system.h"

// Stays empty when the executable's path is unknown; `work` is then looked for relative to the
// current folder.
std::string g_programFolder;
std::string g_workFolder;
SettingsRecord g_settings;

namespace {

const char* const kSettingsName = "tovela.pref";

void Put32(uint8_t* p, uint32_t v)
{
    // Least significant byte first, whatever the host's order: 0x01020304 is stored as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}
void PutReal(uint8_t* p, double d)
{
    uint64_t v;
    // The double's bit pattern is stored as a 64-bit integer, so signed zeros keep their exact
    // bits.
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
double GetReal(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

void PutDate(uint8_t* p, const DateFields& d)
{
    const int32_t f[6] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
    // Six 4-byte fields, 24 bytes per date; negative values go through the unsigned cast as two's
    // complement and come back the same way in GetDate.
    for (int i = 0; i < 6; ++i) Put32(p + 4 * i, static_cast<uint32_t>(f[i]));
}
DateFields GetDate(const uint8_t* p)
{
    int32_t f[6];
    for (int i = 0; i < 6; ++i) f[i] = static_cast<int32_t>(Get32(p + 4 * i));
    return {f[0], f[1], f[2], f[3], f[4], f[5]};
}

}  // namespace

std::array<uint8_t, kSettingsRecordSize> EncodeSettings(const SettingsRecord& r)
{
    std::array<uint8_t, kSettingsRecordSize> b{};
    // Layout: size at 0, dates at 4, 28 and 52, reserved at 76, reals at 80, 88 and 96, ending
    // exactly at 104.
    Put32(&b[0], static_cast<uint32_t>(r.size));
    PutDate(&b[4], r.releaseDate);
    PutDate(&b[28], r.measureDate);
    PutDate(&b[52], r.calcDate);
    std::memcpy(&b[76], r.reserved, 4);
    PutReal(&b[80], r.totalBq);
    PutReal(&b[88], r.ratio137);
    PutReal(&b[96], r.ratio134);
    return b;
}

bool DecodeSettings(const uint8_t* b, size_t size, SettingsRecord* out)
{
    // The length is checked before any read, so a short buffer is never read past its end; a
    // record whose size field reads, say, 100 is refused.
    if (size < kSettingsRecordSize || Get32(b) != kSettingsRecordSize) return false;
    SettingsRecord r;
    r.size = static_cast<int32_t>(Get32(b));
    r.releaseDate = GetDate(b + 4);
    r.measureDate = GetDate(b + 28);
    r.calcDate = GetDate(b + 52);
    std::memcpy(r.reserved, b + 76, 4);
    r.totalBq = GetReal(b + 80);
    r.ratio137 = GetReal(b + 88);
    r.ratio134 = GetReal(b + 96);
    // No field can show, nor the exchange take back, an infinity or a NaN.
    if (!std::isfinite(r.totalBq) || !std::isfinite(r.ratio137) || !std::isfinite(r.ratio134)) return false;
    *out = r;
    return true;
}

int PrepareWorkFolder()
{
    const std::string exe = tovela::sys::GetModuleFileName();
    // When the path is unknown, g_programFolder keeps its earlier value.
    if (!exe.empty()) g_programFolder = tovela::sys::FolderOf(exe);
    const std::string folder = PrepareSaveFolder(g_programFolder);
    // On failure g_workFolder is left as it was.
    if (folder.empty()) return -1;
    g_workFolder = folder;
    return 0;
}

void LoadSettings()
{
    const std::string path = FindReadableFile(g_programFolder, kSettingsName, false);
    std::string bytes;
    // At most one record's bytes are read; when the file is missing or unreadable, g_settings
    // keeps its defaults or earlier values.
    if (path.empty() || !tovela::sys::ReadRegularFile(path, kSettingsRecordSize, &bytes)) return;
    // A short file is no record: bytes that were never read must not count.
    DecodeSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &g_settings);
}

bool ClaimWorkFolder()
{
    // With no work folder there is nothing to share, so the claim succeeds.
    return g_workFolder.empty() || tovela::sys::ClaimFolder(g_workFolder) != tovela::sys::FolderUse::Used;
}

int SaveSettings(const SettingsRecord& record, const std::string& folder)
{
    // Without a work folder nothing is written anywhere else.
    if (folder.empty()) return -1;
    SettingsRecord sized = record;
    // The stored size is always 104, whatever record.size held, so DecodeSettings accepts what was
    // written.
    sized.size = static_cast<int32_t>(kSettingsRecordSize);
    const auto bytes = EncodeSettings(sized);
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return tovela::sys::WriteFileAtomically(folder + kSettingsName, view) ? 0 : -1;
}
