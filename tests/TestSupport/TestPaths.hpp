#pragma once
// Where this checkout, its build and the programs the tests start are. The values are in one
// source file the build generates, so every test that names them compiles alike in any clone (a
// cache hit) and only that file differs. A test naming a program the build does not make fails
// to link.

namespace tavrix::testpaths {

extern const char* const bundleDir;
extern const char* const uiBundleDir;
extern const char* const sourceDir;
extern const char* const screenshotDir;
extern const char* const uiExecutable;
extern const char* const fakeUIProgram;
extern const char* const windowProgram;
extern const char* const pipeWireTapOwnerProgram;
extern const char* const tavrixProgram;

} // namespace tavrix::testpaths
