/*
 * Redirects TMPDIR for the whole process during a scope and then puts back the earlier state, so
 * nested holders must end in reverse order.
 */
#pragma once
// Points the system's temporary folder (TMPDIR) at another folder while the holder lives.
#include <cstdlib>
#include <string>

class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) {
            // Copied, because the setenv below may invalidate the pointer from getenv.
            old_ = old;
            hadOld_ = true;
        }
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderOverride() {
        if (hadOld_) {
            setenv("TMPDIR", old_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};
