// A test case's own file operations and fault countdown, installed while it
// runs and the record found put back after.
#pragma once

#include "base/file_io.h"
#include "tests/fresh_state.h"

namespace basetest {

using FreshFileIo = FreshState<FileIo, file_io, file_io_install>;

}  // namespace basetest
