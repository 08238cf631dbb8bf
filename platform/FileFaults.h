// A seam for tests: makes one chosen call of the file layer fail as the
// operating system would, so that every way a file operation can fail is
// exercised on real files.
#pragma once

#include <cstddef>
#include <cstdint>

// DirectRead: each read that goes straight from the disk, past the page cache.
// FlushRange: each wait for a range of a file being written to reach the disk.
enum class FileCall { Open, Read, Write, Close, Lock, Flush, DirectRead, FlushRange };
// What an operation takes from the system besides its files: a thread, for
// its job or to read a file on (failed as the system refuses a thread), and a
// block to read into (failed as memory runs out).
enum class ResourceCall { Thread, Memory };

// From now on, the k-th call (from 1) of that kind fails with error.
void ArmFileFault(FileCall call, int k, int error);
void ArmFileFault(ResourceCall call, int k, int error);
// From now on, the k-th call (from 1) of that kind waits, before it goes to
// the system, until it is released: a call as slow as a test needs.
void HoldFileCall(FileCall call, int k);
// Whether a call waits in the hold now.
bool FileCallHeld();
// Lets a held call go on, and any that would be held later.
void ReleaseHeldCall();
// Counts calls from now on without failing or holding any; releases a held one.
void ResetFileCalls();
int FileCallCount(FileCall call);
int FileCallCount(ResourceCall call);

// Called by the file layer before each call: the error to fail it with, or 0.
int TakeFileFault(FileCall call);
int TakeFileFault(ResourceCall call);

// From now on, until the calls are reset, each direct read returns at most
// bytes, as FUSE in direct I/O mode, a network file system or a signal may
// have it; 0: as many as asked for.
void ShortenDirectReads(std::size_t bytes);
std::size_t DirectReadLimit();

// From now on, until the calls are reset, every thread asked for is refused
// (besides an armed fault), so that a job reads its files in turn.
void RefuseThreads();

// From now on, until the calls are reset, the file system gives every file
// the number 0, as some network redirectors do.
void HideFileNumbers();
bool FileNumbersHidden();

// From now on, until the calls are reset, the kernel flushes no range of a
// file, as one built without the call, so that each file is flushed whole.
void HideRangedFlush();
bool RangedFlushHidden();
// From now on, until the calls are reset, every file system says it has at
// most bytes free, as a full disk does.
void LimitFreeSpace(std::uint64_t bytes);
// The free space a file system reports, as the limit leaves it.
std::uint64_t LimitedFreeSpace(std::uint64_t reported);
// From now on, until the calls are reset, every file system is FAT, with its
// largest file of 4 GiB less one byte.
void PretendFat();
bool FatPretended();
