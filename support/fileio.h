// Everything a program needs to read and write its files: the block-
// buffered reader and writer, the parser that cuts the lines read, and
// directories.
#ifndef SUPPORT_FILEIO_H
#define SUPPORT_FILEIO_H

#include "support/directory.h"
#include "support/filereader.h"
#include "support/filewriter.h"
#include "support/parser.h"
#include "support/str.h"
#include "support/strlist.h"

#endif
