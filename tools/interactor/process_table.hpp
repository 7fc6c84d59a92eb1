// The process table as the referee reads it: a process's parent, its children, every process
// below it, and its resident memory. Read through /proc (Linux); elsewhere every reading is
// empty, so that a run is then watched through its main process alone.
#pragma once

#include <sys/types.h>

#include <vector>

namespace process_table {

// The parent of a process; -1 when it is gone. Async-signal-safe: an interrupt handler asks.
pid_t parent_of(pid_t pid);

// Whether pid is below ancestor, however far down. Async-signal-safe.
bool descends_from(pid_t pid, pid_t ancestor);

// The children of a process, from every one of its threads: a child belongs to the thread
// that started it, which may not be the main one.
std::vector<pid_t> children_of(pid_t pid);

// Every process below root, root excluded.
std::vector<pid_t> descendants(pid_t root);

// The stop signal a process is stopped by, or has pending (a stop takes effect only once the
// process next runs); 0 when neither, or when it is gone.
int stop_signal(pid_t pid);

// A process's resident size in KiB; 0 when it is gone. Its threads share one memory, so a
// process whose main thread has exited while others run is measured through them.
long long resident_kb(pid_t pid);

}  // namespace process_table
