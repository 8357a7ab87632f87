// The one rule for a failed allocation, whichever part of the code failed.
#ifndef SUPPORT_OUTOFMEMORY_H
#define SUPPORT_OUTOFMEMORY_H

#include <new>
#include <stdexcept>

#include "support/str.h"
#include "support/vector.h"

// Whether the exception being handled is a failed allocation: the standard
// library's or that of the string and vector classes. Called in a catch
// block only.
inline bool IsOutOfMemory() {
    try {
        throw;
    } catch (std::bad_alloc const&) {
        return true;
    } catch (std::length_error const&) {
        return true;
    } catch (char const* text) {
        return text == Str::AllocationError || text == VectorAllocationError;
    } catch (...) {
        return false;
    }
}

#endif
