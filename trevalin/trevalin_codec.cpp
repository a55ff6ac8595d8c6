#include "trevalin/trevalin.h"
#include "trevalin/trevalin_workspace.h"

const Codec kTrevalinCodec = {"Trevalin",         trevalin_compress,      trevalin_decompress,          true,
                              trevalin_decoded_length, kTrevalinWorkspaceBytes, trevalin_workspace_used_bytes};
