#include "support/standardoutput.h"

#include <errno.h>

#include <cstring>
#include <iostream>
#include <streambuf>

namespace {

// Passes every operation on to std::cout's own buffer and notes errno
// when one fails. It keeps no bytes of its own.
class WatchingBuffer : public std::streambuf {
public:
    explicit WatchingBuffer(std::streambuf* inner) : inner(inner) {}
    int error = 0;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        int_type put = inner->sputc(traits_type::to_char_type(c));
        if (traits_type::eq_int_type(put, traits_type::eof())) Note();
        return put;
    }
    std::streamsize xsputn(char const* bytes, std::streamsize n) override {
        std::streamsize put = inner->sputn(bytes, n);
        if (put < n) Note();
        return put;
    }
    int sync() override {
        int synced = inner->pubsync();
        if (synced != 0) Note();
        return synced;
    }

private:
    void Note() {
        if (error == 0) error = errno != 0 ? errno : EIO;
    }
    std::streambuf* inner;
};

// Never destroyed: std::cout is flushed at exit, after static objects are.
WatchingBuffer* watch = nullptr;

}  // namespace

void StandardOutput::Watch() {
    if (watch) return;
    watch = new WatchingBuffer(std::cout.rdbuf());
    std::cout.rdbuf(watch);
}

char const* StandardOutput::GetErrorText() { return std::strerror(watch && watch->error != 0 ? watch->error : EIO); }
