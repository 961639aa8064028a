#pragma once
// The editor's rules for patch and bank files, as plain functions: default names, reading a
// patch or a bank file with its size checked first, writing a patch in its exported form,
// and the private folder for patches dragged out of the window. Plain C++17 and POSIX.
#include "model/metapatch.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

inline constexpr const char* VREFileExtensionPatch = ".velorin-patch";
inline constexpr const char* VREFileExtensionPatch2 = ".velorin-patch.syx";
inline constexpr const char* VREFileExtensionBank = ".velorin-bank";

// Messages of a failed import or export.
inline constexpr const char* VREMessageUnreadable = "Unable to read the file.";
inline constexpr const char* VREMessageNotPatch = "The file is not a valid patch file.";
inline constexpr const char* VREMessageNotBank = "This file is not a valid bank file.";
inline constexpr const char* VREMessageUnwritable = "Unable to write the file.";

// The largest patch file read: far above any patch in either form, so that a wrong file
// dropped on the window is refused by its size instead of being read whole.
inline constexpr size_t VREPatchFileMaxSize = 64 * 1024;

// text (UTF-8) without the characters that some systems refuse in file names
// ("#@,;:<>*|?\/'()$^°& and the double quote) and without control characters.
std::string VREFilenameWithoutForbiddenCharacters(const std::string& text);

// The default name of an exported patch: the name without forbidden characters, or when
// nothing is left "VelorinPatch" and the patch number plus 1 with the local time
// "-%Y-%m-%d-%Hh%M"; then ".velorin-patch". withTime adds the time to a named patch too (the
// file of a patch dragged out of the window).
std::string VREDefaultPatchFileName(const char* name, int patchNumber, const std::tm& localTime, bool withTime);

// Whether a file name ends, ignoring case, with a patch file's or a bank file's extension.
bool VREIsPatchFileName(const std::string& name);
bool VREIsBankFileName(const std::string& name);

// The kinds of file the editor reads and writes, each with the extension a save adds. A
// patch is written in its SysEx form, so a patch name that ends with ".syx" (or
// ".velorin-patch.syx") is kept as typed; a bank only as ".velorin-bank".
enum class VREFileKind : uint8_t { patch, bank, sysex };
inline constexpr int VREFileKindCount = 3;
const char* VRESaveExtension(VREFileKind kind);

// The path a save chooser should write for what the user typed: kept when its file name
// already ends with the kind's extension (ignoring case), else with the extension added
// after trailing dots and spaces are dropped. Any other ending stays part of the name, so
// "bass.txt" becomes "bass.txt.velorin-patch" (a dot may belong to the name, "Pad 1.5", and
// Import lists only files with the kind's extension). Empty when the file name is empty or
// dots and spaces only (a folder, "." or ".."): nothing should be written.
std::string VRESaveFileName(const std::string& path, VREFileKind kind);

enum class VREFileReadResult : uint8_t { ok, unreadable, invalid };

// Reads a patch file: the patch record (979 bytes or more that read as one) or the SysEx
// form, scanning past other SysEx messages. Files over VREPatchFileMaxSize are unreadable.
VREFileReadResult VREReadPatchFile(const char* path, synth_patch_t& patch, std::string* why = nullptr);
// Reads a bank file (200 patch records after the bank header) into 200 patches.
VREFileReadResult VREReadBankFile(const char* path, synth_patch_t* bank, std::string* why = nullptr);

// The patch's exported form (SysEx messages of at most 64 bytes); empty on failure.
std::string VREDataFromPatch(const synth_patch_t& patch);
// Writes the exported form of a patch, or the bank form of 200 patches, replacing the file
// whole (file_io.h). False with why set on failure.
bool VREWritePatchFile(const char* path, const synth_patch_t& patch, std::string* why = nullptr);
bool VREWriteBankFile(const char* path, const synth_patch_t* bank, std::string* why = nullptr);

// A folder only this user can enter (mode 0700, an unpredictable name), made under the
// system's temporary folder on first use and reused after; empty when it cannot be made.
std::string VREPrivateTemporaryFolder();
