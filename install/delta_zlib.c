/* The zlib decompressor that HDiffPatch's own tools use for `hdiffz -c-zlib` diffs, compiled
 * into the patch library (cmake/hdiffpatch.cmake) so the delta wrapper gets it through one
 * function; the plugin is a header of static functions. C, like the library it belongs to. */
#include <string.h>

#include "decompress_plugin_demo.h"

hpatch_TDecompress* hpatchZlibDecompressor(void) { return &zlibDecompressPlugin; }
