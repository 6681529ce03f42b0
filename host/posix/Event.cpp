#include "host/Event.h"

#include <fcntl.h>
#include <semaphore.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "host/PathMapping.h"

namespace host {

namespace {

sem_t* asSemaphore(void* handle) { return static_cast<sem_t*>(handle); }

// The machine root as one text for every process that works on it, however each one wrote it.
std::string rootIdentity() {
    std::string root = machineRoot();
    if (char* resolved = ::realpath(root.c_str(), nullptr)) {
        root = resolved;
        std::free(resolved);
    }
    return root;
}

// 64-bit FNV-1a: names must be short, and the root only has to be told apart from other roots.
uint64_t fingerprint(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

bool keptAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

Result errorOf(int err, std::string_view name) {
    if (err == ENAMETOOLONG) return Result::error(kErrorFilenameTooLong, name);
    return Result::fromErrno(err, name);
}

// Sets of this process are one at a time, so that two of them never both find the event unset
// and raise it twice.
std::mutex& setLock() {
    static std::mutex* lock = new std::mutex;  // never destroyed: events may be set at exit
    return *lock;
}

}  // namespace

std::string namedEventSystemName(std::string_view name) {
    static const char kHex[] = "0123456789abcdef";
    uint64_t root = fingerprint(rootIdentity());
    std::string out = "/ostra-";
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(root >> shift) & 0xf];
    out += '-';
    // Any other byte (a slash, a blank, a backslash of "Local\") is written as %XX, so that two
    // names never meet in one system name.
    for (unsigned char c : name) {
        if (keptAsIs(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

NamedEvent::~NamedEvent() { close(); }

NamedEvent::NamedEvent(NamedEvent&& other) noexcept : semaphore_(other.semaphore_) { other.semaphore_ = nullptr; }

NamedEvent& NamedEvent::operator=(NamedEvent&& other) noexcept {
    if (this != &other) {
        close();
        semaphore_ = other.semaphore_;
        other.semaphore_ = nullptr;
    }
    return *this;
}

Result NamedEvent::open(std::string_view name, NamedEventOpen how) {
    close();
    if (name.empty()) return Result::error(kErrorInvalidName);
    const std::string systemName = namedEventSystemName(name);
    // The system's own limit on the name comes with its own prefix; a longer name would only be
    // refused less clearly.
    if (systemName.size() + 4 > NAME_MAX) return Result::error(kErrorFilenameTooLong, name);
    sem_t* semaphore = how == NamedEventOpen::OpenExisting ? ::sem_open(systemName.c_str(), 0)
                                                            : ::sem_open(systemName.c_str(), O_CREAT, 0600, 0);
    if (semaphore == SEM_FAILED) return errorOf(errno, name);
    semaphore_ = semaphore;
    return Result::success();
}

void NamedEvent::close() {
    if (semaphore_ == nullptr) return;
    ::sem_close(asSemaphore(semaphore_));
    semaphore_ = nullptr;
}

Result NamedEvent::set() {
    if (semaphore_ == nullptr) return Result::error(kErrorInvalidHandle);
    std::lock_guard<std::mutex> lock(setLock());
    int value = 0;
    if (::sem_getvalue(asSemaphore(semaphore_), &value) != 0) return Result::fromErrno(errno);
    if (value > 0) return Result::success();
    if (::sem_post(asSemaphore(semaphore_)) != 0) return Result::fromErrno(errno);
    return Result::success();
}

Result NamedEvent::wait(uint32_t timeoutMilliseconds) {
    if (semaphore_ == nullptr) return Result::error(kErrorInvalidHandle);
    sem_t* semaphore = asSemaphore(semaphore_);
    int rc;
    if (timeoutMilliseconds == 0) {
        rc = ::sem_trywait(semaphore);
    } else if (timeoutMilliseconds == kWaitInfinite) {
        while ((rc = ::sem_wait(semaphore)) != 0 && errno == EINTR) {
        }
    } else {
        struct timespec deadline;
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMilliseconds / 1000;
        deadline.tv_nsec += long(timeoutMilliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        while ((rc = ::sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
        }
    }
    if (rc == 0) return Result::success();
    if (errno == EAGAIN || errno == ETIMEDOUT) return Result::error(kErrorWaitTimeout);
    return Result::fromErrno(errno);
}

Result removeNamedEvent(std::string_view name) {
    if (name.empty()) return Result::error(kErrorInvalidName);
    if (::sem_unlink(namedEventSystemName(name).c_str()) != 0) return errorOf(errno, name);
    return Result::success();
}

}  // namespace host
