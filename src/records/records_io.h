// The system calls through which SaveRecords writes a file. Tests swap in
// failing ones to check that a save broken part-way keeps the old file.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace hk {

struct RecordsWriteOps {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};

// The operations in use; defaults to ::write, ::fsync and ::rename.
RecordsWriteOps& RecordsWriteHooks();
// The system's own operations.
RecordsWriteOps SystemWriteOps();

}  // namespace hk
