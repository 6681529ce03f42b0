// The emulated machine's registry: the hives HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE and HKEY_USERS, each kept as a text file under <machine root>/registry/.
//
// Key paths are backslash-separated ("SOFTWARE\Microsoft\Windows"); a slash is an ordinary
// character of a key name, as it is on Windows. Key and value names compare without regard to
// ASCII case and keep the case they were created with. Value data are plain bytes; string
// types hold UTF-8 text, normally with one terminating zero byte (regStringData makes it).
//
// Every change is written through to the hive file before the call returns, under a lock
// shared by all processes that use the same machine root, so an installer and the uninstaller
// it starts never lose each other's changes. A hive file that cannot be read is reported with
// kErrorRegistryCorrupt naming the file and line, and is never overwritten.
//
// A hive that does not exist yet reads as a fresh machine's: HKLM holds the keys
// SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall (also below SOFTWARE\Wow6432Node) and
// SYSTEM\CurrentControlSet\Control\Session Manager\Environment and the firewall's two lists
// (Firewall.h), HKCU holds Environment and
// Software\Microsoft\Windows\CurrentVersion\Internet Settings; none of them holds values.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Result.h"

namespace host {

// The predefined root keys, with their Windows handle values.
enum class RegRoot : uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
};

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE" or "HKEY_USERS".
const char* regRootName(RegRoot root);

// Value types, with their Windows numbers. Any other number may be stored and read back too.
enum RegType : uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,  // 4 bytes, little-endian
    kRegMultiSz = 7,  // each string followed by a zero byte, then one more zero byte
    kRegQword = 11,  // 8 bytes, little-endian
};

// Access rights of a key handle and the view flags, with their Windows numbers.
enum RegAccess : uint32_t {
    kKeyQueryValue = 0x0001,
    kKeySetValue = 0x0002,
    kKeyCreateSubKey = 0x0004,
    kKeyEnumerateSubKeys = 0x0008,
    kKeyNotify = 0x0010,
    kKeyWow64_64Key = 0x0100,  // the native view; the same as giving neither flag
    kKeyWow64_32Key = 0x0200,  // the 32-bit view: HKLM\SOFTWARE\x is HKLM\SOFTWARE\Wow6432Node\x
    kKeyRead = 0x20019,
    kKeyWrite = 0x20006,
    kKeyAllAccess = 0xF003F,
};

// Limits of the Windows registry, kept here so that the hives stay portable.
constexpr size_t kRegMaxKeyNameLength = 255;  // characters of one key name
constexpr size_t kRegMaxValueNameLength = 16383;  // characters of a value name
constexpr size_t kRegMaxKeyDepth = 512;  // key names in a path below the root

struct RegValue {
    uint32_t type = kRegNone;
    std::string data;
};

struct RegKeyInfo {
    uint32_t subKeys = 0;
    uint32_t values = 0;
};

// A handle to a key. It names the key by its path, so it stays usable while other processes
// change the hive; once the key has been deleted every operation on it fails with
// kErrorKeyDeleted. Handles are cheap to copy. One handle is used by one thread at a time;
// different handles may be used by different threads at once.
class RegKey {
public:
    // A handle to no key; every operation on it fails with kErrorInvalidHandle.
    RegKey() = default;
    // A predefined root key: it always exists and carries every access right.
    explicit RegKey(RegRoot root);

    bool isValid() const { return valid_; }
    bool isPredefined() const { return valid_ && parts_.empty() && predefined_; }
    RegRoot root() const { return root_; }
    uint32_t access() const { return access_; }
    // The key path below the root after the view's redirection ("" for a root).
    std::string path() const;
    // The root's name and the path, as in "HKEY_LOCAL_MACHINE\SOFTWARE\Vendor".
    std::string fullName() const;

    // Opens the existing key subKey below base ("" opens base itself) with the access rights
    // and view flag given. kErrorFileNotFound when the key is missing, kErrorInvalidHandle for
    // an invalid base, kErrorBadPathname for a path with an empty key name (a leading or
    // doubled backslash; one trailing backslash is allowed), kErrorInvalidParameter for a name
    // beyond the limits above or holding a zero byte. On failure this handle is left invalid.
    Result open(const RegKey& base, std::string_view subKey, uint32_t access);
    // Opens the key, creating it and every missing key on its path. created tells whether the
    // last key was made by this call. Needs kKeyCreateSubKey on base (kErrorAccessDenied).
    Result create(const RegKey& base, std::string_view subKey, uint32_t access, bool* created = nullptr);
    // Makes this an invalid handle.
    void close();

    // Reads a value ("" is the key's default value). type, data and size may each be null;
    // when data is given, size must be too and holds the buffer's size in bytes. On return
    // *size is the value's size. A buffer too small gives kErrorMoreData with *size and *type
    // set and nothing copied; without data only the type and size are asked for. A missing
    // value is kErrorFileNotFound. Needs kKeyQueryValue.
    Result queryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const;
    // Reads a value's type and all of its data in one step.
    Result readValue(std::string_view name, RegValue& value) const;
    // Creates or replaces a value; a new value goes after the key's other values, a replaced
    // one keeps its place and its name's case. Needs kKeySetValue.
    Result setValue(std::string_view name, uint32_t type, std::string_view data);
    // kErrorFileNotFound when there is no such value. Needs kKeySetValue.
    Result deleteValue(std::string_view name);

    // The subkey names in order without regard to case, and the values in the order they were
    // created; an index past the end gives kErrorNoMoreItems. Need kKeyEnumerateSubKeys and
    // kKeyQueryValue respectively.
    Result enumSubKey(uint32_t index, std::string& name) const;
    Result enumValue(uint32_t index, std::string& name, RegValue* value = nullptr) const;
    // Needs kKeyQueryValue.
    Result queryInfo(RegKeyInfo& info) const;

    // Deletes the subkey subKey of this key, in the view that viewFlags names (kKeyWow64_32Key
    // or 0), with its values. A key that still has subkeys is refused with kErrorAccessDenied,
    // as is a root; a missing key gives kErrorFileNotFound. The handle's own rights do not
    // matter, as on Windows.
    Result deleteSubKey(std::string_view subKey, uint32_t viewFlags = 0) const;

private:
    // Gives this handle (still invalid) the path of subKey below base, in the view that access
    // names; the hive is not looked at.
    Result locateBelow(const RegKey& base, std::string_view subKey, uint32_t access);
    // With r a success, key (made valid) becomes this handle; otherwise this handle is closed.
    // Returns r.
    Result adopt(RegKey& key, Result r);

    RegRoot root_ = RegRoot::LocalMachine;
    std::vector<std::string> parts_;
    uint32_t access_ = 0;
    bool valid_ = false;
    bool predefined_ = false;
};

// Value data of the common types, as the registry stores them.
std::string regStringData(std::string_view text);  // the text and a zero byte
std::string regMultiStringData(const std::vector<std::string>& items);
std::string regDwordData(uint32_t value);
std::string regQwordData(uint64_t value);

// For tests: a hook asked before each key is created (RegKey::create, once per call, with the
// full name of the key asked for) and before each value is written (RegKey::setValue, with the
// key's full name), so that a failure of the registry in the middle of a change can be forced.
// An error it returns fails that call as the system's own would, and nothing is changed; an
// empty hook removes it. Returns the hook it replaces.
using RegistryFaultHook = std::function<Result(const std::string& keyName)>;
RegistryFaultHook setRegistryFaultHook(RegistryFaultHook hook);

}  // namespace host
