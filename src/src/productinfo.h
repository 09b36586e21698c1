#pragma once

// The product's identification texts: 0 the maker's notice line, 1 the
// product name, 4 the version, 5 the build identifier. Any other index is
// an assertion failure.

const char *productInformation(int index);
