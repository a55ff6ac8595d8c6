/*
 * Puts the one-thread encoder and the decoder behind one constant Codec.
 */
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_workspace.h"

const Codec kMorsquetCodec = {"Morsquet", morsquet_compress, morsquet_decompress, false,
                              morsquet_decoded_length, kMorsquetWorkspaceBytes};
