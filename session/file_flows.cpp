/*
 * Turns what the user typed or dropped into file names and file contents for patches and banks.
 * The naming helpers work on strings alone, while the readers load the whole file under a size
 * limit before decoding it from memory. Writing runs the other way: the data is encoded in memory
 * first, then handed to the file layer in one call. Failures come back as return values, with the
 * optional why filled in for file errors. The only state kept between calls is the path of the
 * private temporary folder.
 */
#include "session/file_flows.h"

#include "files/file_io.h"
#include "link/midi_sysex.h"
#include "link/patch_sysex.h"
#include "model/readwrite.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The length test comes first because text.size() - n is unsigned and would wrap for a text
// shorter than the ending. The casts to uint8_t keep bytes above 0x7F from reaching tolower as
// negative values, which is undefined.
bool endsWithIgnoringCase(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(uint8_t(text[text.size() - n + i])) != std::tolower(uint8_t(ending[i]))) return false;
    return true;
}

} // namespace

std::string VREFilenameWithoutForbiddenCharacters(const std::string& text) {
    static const char forbidden[] = "\"#@,;:<>*|?\\/'()$^&";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        // The degree sign, as UTF-8.
        if (c == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) == 0xB0) {
            ++i;
            continue;
        }
        // Bytes from 0x80 up pass through, so other multibyte UTF-8 characters stay whole. strchr
        // also matches the terminating zero of the list, but a zero byte is already dropped by the
        // first test.
        if (c < 0x20 || c == 0x7F || std::strchr(forbidden, char(c)) != nullptr) continue;
        out += char(c);
    }
    return out;
}

std::string VREDefaultPatchFileName(const char* name, int patchNumber, const std::tm& localTime, bool withTime) {
    // strnlen bounds the read, since a name that fills its field may have no terminating zero.
    std::string base = VREFilenameWithoutForbiddenCharacters(std::string(name, strnlen(name, synth_patch_name_size)));
    // A name of dots alone would name the folder itself or its parent.
    if (base.find_first_not_of('.') == std::string::npos) base.clear();
    // Remembered before base gets its fallback, because an unnamed patch takes the time even
    // without withTime: patchNumber 4 gives "VelorinPatch5" and then the time.
    const bool unnamed = base.empty();
    if (unnamed) base = "VelorinPatch" + std::to_string(patchNumber + 1);
    if (unnamed || withTime) {
        char time[32];
        if (std::strftime(time, sizeof time, "-%Y-%m-%d-%Hh%M", &localTime) > 0) base += time;
    }
    return base + VREFileExtensionPatch;
}

bool VREIsPatchFileName(const std::string& name) {
    return endsWithIgnoringCase(name, VREFileExtensionPatch) || endsWithIgnoringCase(name, ".syx");
}

bool VREIsBankFileName(const std::string& name) { return endsWithIgnoringCase(name, VREFileExtensionBank); }

const char* VRESaveExtension(VREFileKind kind) {
    switch (kind) {
        case VREFileKind::bank:
            return VREFileExtensionBank;
        case VREFileKind::sysex:
            return ".syx";
        case VREFileKind::patch:
        default:
            return VREFileExtensionPatch;
    }
}

std::string VRESaveFileName(const std::string& path, VREFileKind kind) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(start);
    // Past this test the name holds at least one character that is neither dot nor space, so the
    // trimming below cannot empty it. For a patch, "Pad 1.5. " is trimmed to "Pad 1.5" and becomes
    // "Pad 1.5.velorin-patch".
    if (name.find_first_not_of(". ") == std::string::npos) return {};
    if (endsWithIgnoringCase(name, VRESaveExtension(kind)) ||
        (kind == VREFileKind::patch && endsWithIgnoringCase(name, ".syx")))
        return path;
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    return path.substr(0, start) + name + VRESaveExtension(kind);
}

VREFileReadResult VREReadPatchFile(const char* path, synth_patch_t& patch, std::string* why) {
    std::vector<uint8_t> data;
    const vre_file_result r = vre_file_read(path, VREPatchFileMaxSize, data);
    if (!r.ok) {
        if (why) *why = r.reason;
        return VREFileReadResult::unreadable;
    }
    // The record needs its header and the 977 record bytes; its padding to 1024 is not read.
    synth_patch_t read{};
    // The size is checked before the call because synth_patch_read gets only a pointer. Decoding
    // goes into a local, so patch keeps its old value unless the result is ok.
    if (data.size() >= synth_patch_read_size && synth_patch_read(read, data.data())) {
        patch = read;
        return VREFileReadResult::ok;
    }
    if (synth_patch_sysex_read_file(data.data(), data.size(), read)) {
        patch = read;
        return VREFileReadResult::ok;
    }
    return VREFileReadResult::invalid;
}

VREFileReadResult VREReadBankFile(const char* path, synth_patch_t* bank, std::string* why) {
    std::vector<uint8_t> data;
    const vre_file_result r = vre_file_read(path, synth_patch_bank_write_size, data);
    // The limit is exactly the size VREWriteBankFile produces. Unlike the patch reader, this one
    // decodes straight into bank, which must have room for 200 patches.
    if (!r.ok) {
        if (why) *why = r.reason;
        return VREFileReadResult::unreadable;
    }
    if (data.size() < synth_patch_bank_read_size || !synth_patch_bank_read(bank, data.data()))
        return VREFileReadResult::invalid;
    return VREFileReadResult::ok;
}

std::string VREDataFromPatch(const synth_patch_t& patch) {
    std::vector<uint8_t> out(synth_patch_sysex_file_capacity);
    const size_t size = synth_patch_sysex_write_file(patch, out.data(), out.size());
    return std::string(reinterpret_cast<const char*>(out.data()), size);
}

bool VREWritePatchFile(const char* path, const synth_patch_t& patch, std::string* why) {
    const std::string data = VREDataFromPatch(patch);
    // Tested before the file is touched, so a failed encoding cannot replace an existing file with
    // an empty one.
    if (data.empty()) {
        if (why) *why = "the patch could not be encoded";
        return false;
    }
    const vre_file_result r = vre_file_write(path, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (!r.ok && why) *why = r.reason;
    return r.ok;
}

bool VREWriteBankFile(const char* path, const synth_patch_t* bank, std::string* why) {
    std::vector<uint8_t> data(synth_patch_bank_write_size);
    synth_patch_bank_write(bank, data.data());
    const vre_file_result r = vre_file_write(path, data.data(), data.size());
    if (!r.ok && why) *why = r.reason;
    return r.ok;
}

std::string VREPrivateTemporaryFolder() {
    static std::mutex lock;
    static std::string folder;
    // Held until the returned copy is made, as another thread may be changing folder.
    std::lock_guard<std::mutex> guard(lock);
    struct stat st;
    // Made again if something removed it (a cleaner of the temporary folder).
    if (!folder.empty() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0777) == 0700)
        return folder;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/velorin-editor-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // mkdtemp makes it with mode 0700 under a name nobody can guess or take first.
    if (::mkdtemp(name.data()) == nullptr) return folder = "";
    folder = name.data();
    return folder;
}
