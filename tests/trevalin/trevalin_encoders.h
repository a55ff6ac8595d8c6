// Every Trevalin encoder test runs once per encoder: the literal form, which
// defines the stream, and trevalin_compress, which must match it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/trevalin/trevalin_guarded_codec.h"
#include "trevalin/trevalin.h"
#include "reference/trevalin_compress_literal.h"

inline void PrintTo(const NamedEncoder& encoder, std::ostream* os) { *os << encoder.name; }

inline const NamedEncoder kTrevalinEncoders[] = {
    {"literal", trevalin_compress_literal},
    {"product", trevalin_compress},
};

struct TrevalinEncoderTest : testing::TestWithParam<NamedEncoder> {
  Encoded encode(const Bytes& input) const { return encode_guarded(input, GetParam().compress); }
};

inline std::string encoder_name(const testing::TestParamInfo<NamedEncoder>& info) { return info.param.name; }

#define QUELVORAN_FOR_EACH_TREVALIN_ENCODER(suite) \
  INSTANTIATE_TEST_SUITE_P(Encoders, suite, testing::ValuesIn(kTrevalinEncoders), encoder_name)
