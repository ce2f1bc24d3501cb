// Test helper: an engine built as main builds one, printing into a string and
// saving through the system's files.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "CaptureOutput.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"

class EngineTest : public PrintingTest {
  protected:
    SystemFiles files;
    DBEngine engine{out, files};
};
