// Manual: how HELP names the manual page, for the way the shell was built.
#pragma once

#include <string>
#include <string_view>

#include "io/FileSystem.h"

//! "man -l PAGE" when the page that the build makes beside the shell,
//! `builtPage` relative to the directory of the running executable
//! (/proc/self/exe), can be read: a shell run where it was built, whose page
//! man does not know. "man dbshell" otherwise: an installed shell, or one
//! whose executable cannot be found.
std::string manualCommand(FileSystem& files, std::string_view builtPage);
