// Compiles the tests' shared precompiled headers; holds no code of its own.
