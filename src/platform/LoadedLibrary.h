#pragma once

// A function of a shared library the process has loaded already, looked up by name; null
// when that library is not loaded or has no such function. The library is never loaded here.
void* loadedFunction(const char* library, const char* name);
