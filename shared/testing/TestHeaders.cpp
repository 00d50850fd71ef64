// Carries the precompiled header that every test program reuses (ks_gtest): GoogleTest and the
// standard headers most tests include, parsed once per build instead of once per test file.
