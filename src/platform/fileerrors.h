#pragma once

// The failures of file operations that a caller tells apart from the others, to make what is
// missing and try again or to pass over a file that went away.

#include "core/error.h"

namespace platform {

// The failure "The specified path was not found" where a folder that the path runs through is not
// there, so that a caller can make the folder and try again.
class MissingFolder : public Error {
public:
    using Error::Error;
};

// The failure "The specified file was not found" where the file to be placed is no longer there.
class MissingFile : public Error {
public:
    using Error::Error;
};

}  // namespace platform
