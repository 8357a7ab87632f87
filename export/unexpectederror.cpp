#include "export/unexpectederror.h"

#include <exception>
#include <ostream>

#include "support/outofmemory.h"
#include "detector/quorvalix.h"

void ReportUnexpectedError(std::ostream& out) {
    try {
        throw;
    } catch (std::exception const& error) {
        if (!IsOutOfMemory()) {
            out << "\n An unexpected error has occurred: " << error.what() << "\n" << Quorvalix::ContactLine << "\n"
                << std::endl;
            return;
        }
    } catch (...) {
    }
    // The failures of Str and of an allocation, as the detector reports them.
    out << "\n A string error has occurred.\n" << Quorvalix::ContactLine << "\n" << std::endl;
}
