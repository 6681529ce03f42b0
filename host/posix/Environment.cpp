/*
 * Keeps the process's variables in a mutex-guarded table of its own, filled from environ on first
 * use; the get, set and unset calls work on that copy and leave the C library's environment alone.
 * environmentVector turns the table into NAME=value entries. keepLibraryFilesIn goes the other
 * way: it changes the C environment for libraries that read it there. Its values show up in the
 * table only when the table is first used afterwards.
 */
#include "host/Environment.h"

#include <stdlib.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "host/PathMapping.h"

extern char** environ;

namespace host {

namespace {

// An '=' in a name would move the split of the NAME=value form: name "A=B" with value "c" would
// read back as "A" with "B=c".
bool validName(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The process's variables, taken from the C library's environment once; made on first use and
// never destroyed, so that threads still running while the process ends may use it.
class EnvironmentTable {
public:
    static EnvironmentTable& instance() {
        // The language runs this initialisation once even when several threads arrive together, so
        // the constructor takes no lock.
        static EnvironmentTable* table = new EnvironmentTable;
        return *table;
    }

    std::optional<std::string> get(std::string_view name) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = variables_.find(name);
        if (found == variables_.end()) return std::nullopt;
        // A copy, made while the lock is held, so a later set or unset cannot touch what the
        // caller got.
        return found->second;
    }

    // An exact match wins; otherwise the map is scanned in byte order and the first match is
    // taken. With "PATH" and "Path" both present, "path" gives the value of "PATH".
    std::optional<std::string> getNoCase(std::string_view name) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = variables_.find(name);
        if (found != variables_.end()) return found->second;
        for (const auto& [key, value] : variables_)
            if (equalsNoCase(key, name)) return value;
        return std::nullopt;
    }

    void set(std::string_view name, std::string_view value) {
        std::lock_guard<std::mutex> lock(mutex_);
        variables_.insert_or_assign(std::string(name), std::string(value));
    }

    void unset(std::string_view name) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = variables_.find(name);
        if (found != variables_.end()) variables_.erase(found);
    }

    std::map<std::string, std::string, std::less<>> snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return variables_;
    }

private:
    EnvironmentTable() {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
            std::string_view entry(*e);
            // The first '=' splits, so "A=b=c" is "A" with "b=c"; an entry that starts with '='
            // has no name and is skipped.
            size_t eq = entry.find('=');
            // The C library keeps the first of two entries of one name; so does the table.
            if (eq != std::string_view::npos && eq > 0)
                variables_.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
        }
    }

    std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> variables_;
};

}  // namespace

std::optional<std::string> getEnv(std::string_view name) {
    if (!validName(name)) return std::nullopt;
    return EnvironmentTable::instance().get(name);
}

std::optional<std::string> getEnvNoCase(std::string_view name) {
    if (!validName(name)) return std::nullopt;
    return EnvironmentTable::instance().getNoCase(name);
}

Result setEnv(std::string_view name, std::string_view value) {
    // An empty value is accepted and differs from an unset variable: getEnv then returns an empty
    // string, not nullopt.
    if (!validName(name) || value.find('\0') != std::string_view::npos)
        return Result::error(kErrorInvalidParameter, name);
    EnvironmentTable::instance().set(name, value);
    return Result::success();
}

Result unsetEnv(std::string_view name) {
    if (!validName(name)) return Result::error(kErrorInvalidParameter, name);
    // Removing a name that is not in the table succeeds as well.
    EnvironmentTable::instance().unset(name);
    return Result::success();
}

// Points the XDG base folders below the given one, "/x" giving "/x/config", and replaces values
// already set. A failure part way leaves the earlier ones changed. setenv must not run while other
// threads read the environment.
Result keepLibraryFilesIn(std::string_view folder) {
    if (folder.empty() || folder.find('\0') != std::string_view::npos) return Result::error(kErrorInvalidParameter, folder);
    const std::string base(folder);
    const struct {
        const char* name;
        const char* below;
    } places[] = {{"XDG_CONFIG_HOME", "/config"}, {"XDG_CACHE_HOME", "/cache"}, {"XDG_DATA_HOME", "/data"},
                  {"XDG_STATE_HOME", "/state"}};
    for (const auto& place : places) {
        if (::setenv(place.name, (base + place.below).c_str(), 1) != 0) return Result::fromErrno(errno, place.name);
    }
    // The memory backend keeps GSettings changes out of any file.
    if (::setenv("GSETTINGS_BACKEND", "memory", 1) != 0) return Result::fromErrno(errno, "GSETTINGS_BACKEND");
    return Result::success();
}

std::vector<std::string> environmentVector() {
    std::map<std::string, std::string, std::less<>> variables = EnvironmentTable::instance().snapshot();
    // The root in use overrides whatever the table holds under this name, so a receiver of the
    // list gets the same root.
    variables.insert_or_assign(std::string(kMachineRootVariable), machineRoot());
    std::vector<std::string> entries;
    entries.reserve(variables.size());
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
}

}  // namespace host
