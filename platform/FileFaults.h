// A seam for tests: makes one chosen call of the file layer fail as the
// operating system would, so that every way a file operation can fail is
// exercised on real files.
#pragma once

// Besides the calls on files: the start of a thread that reads one (failed
// as the system refuses a thread), and the allocation of a block to read
// into (failed as memory runs out).
enum class FileCall { Open, Read, Write, Close, Lock, Flush, Thread, Memory, Count };

// From now on, the k-th call (from 1) of that kind fails with error.
void ArmFileFault(FileCall call, int k, int error);
// Counts calls from now on without failing any.
void ResetFileCalls();
int FileCallCount(FileCall call);

// Called by the file layer before each call: the error to fail it with, or 0.
int TakeFileFault(FileCall call);
