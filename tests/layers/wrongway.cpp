// Compiled as a file of a lower layer, with that layer's include path: the header it names
// belongs to a layer above or beside it, so this file must not compile.
#include WRONG_WAY_INCLUDE
