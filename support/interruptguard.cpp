#include "support/interruptguard.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "support/writtenfile.h"

namespace {

int const Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
int const BlockSlots = 64;

}  // namespace

// The handler reads only `held` and `path`: a path is copied before its
// slot is marked held, and freed only after the mark is gone, so a signal
// never sees half a path.
struct InterruptGuard::Slot {
    char* path = nullptr;
    volatile sig_atomic_t held = 0;
    bool taken = false;
};

namespace {

// The slots, in blocks that are made as more guards exist at once and then
// kept: a block is linked in whole, so the handler walks only complete ones.
struct Block {
    InterruptGuard::Slot slots[BlockSlots];
    std::atomic<Block*> next{nullptr};
};
static_assert(std::atomic<Block*>::is_always_lock_free, "the handler reads the links");

Block first;
bool installed = false;

// Only async-signal-safe calls: the files are removed, then the signal's
// default action is restored and the signal raised again, unblocked, so
// that it ends the process.
void RemoveAndEnd(int signal) {
    for (Block* block = &first; block; block = block->next.load(std::memory_order_relaxed))
        for (InterruptGuard::Slot const& slot : block->slots)
            if (slot.held) ::unlink(slot.path);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal);
    ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached
}

void Install() {
    if (installed) return;
    installed = true;
    struct sigaction action = {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : Signals) sigaddset(&action.sa_mask, signal);  // one cleanup at a time
    for (int signal : Signals) {
        struct sigaction old;
        // Ignored, or caught by a host such as a fuzzing engine: left so.
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

InterruptGuard::InterruptGuard() : slot(nullptr) {
    Block* block = &first;
    for (;;) {
        for (Slot& free : block->slots)
            if (!free.taken) {
                slot = &free;
                break;
            }
        if (slot) break;
        Block* next = block->next.load(std::memory_order_relaxed);
        if (!next) {
            next = new Block;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            block->next.store(next, std::memory_order_relaxed);
        }
        block = next;
    }
    slot->taken = true;
    Install();
}

InterruptGuard::~InterruptGuard() {
    Release();
    delete[] slot->path;
    slot->path = nullptr;
    slot->taken = false;
}

void InterruptGuard::Hold(Str const& path) { Hold(path.String()); }

void InterruptGuard::Hold(char const* path) {
    Release();
    size_t n = std::strlen(path);
    if (n >= PATH_MAX) return;  // no file of that name can be made
    delete[] slot->path;
    slot->path = new char[n + 1];
    std::memcpy(slot->path, path, n + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot->held = 1;
}

void InterruptGuard::HoldWritten(Str const& path) {
    Str file;
    // A path whose status cannot be queried is held as far as its links
    // could be followed.
    if (FindWrittenFile(path, file) != WrittenFile::NotRegular)
        Hold(file);
    else
        Release();
}

void InterruptGuard::Release() {
    slot->held = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool InterruptGuard::Remove() {
    bool holding = slot->held;
    if (holding) ::unlink(slot->path);
    Release();
    return holding;
}
