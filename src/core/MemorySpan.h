#pragma once
// Reading out of a block of bytes in memory, shared by the memory-file and pack back ends.

// Copies up to `count` bytes from base[*position] on, never past `size`, and advances
// *position. In text mode every carriage return is passed over and not stored. Returns the
// bytes stored, fewer than asked only at the end.
int ReadFromSpan(const unsigned char* base, long size, long* position, void* buffer, int count, bool text);

// Where a seek lands inside a block of `size` bytes, before any clamping.
long SeekTarget(long position, long size, long offset, int origin);
