#include <gtest/gtest.h>

#include "transfer/file_name.hpp"

namespace murmika::transfer {
namespace {

TEST(SanitizeFileName, OffersASafeName) {
    struct Case {
        const char* input;
        const char* offered;
    };
    const Case cases[] = {
        {" ..rapor:2024?.pdf", "rapor_2024_.pdf"},
        {"nul", "_nul"},
        {"Aux.log", "_Aux.log"},
        {"con.txt", "_con.txt"},
        {"con.tar.gz", "con.tar.gz"},
        {"COM10.txt", "COM10.txt"},
        {"lpt9", "_lpt9"},
        {". - .. -", "murmika-ek"},
        {"", "murmika-ek"},
        {"-a-", "a-"},
        {"a\"b*c/d:e<f>g?h\\i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there\x7f.txt", "tabhere.txt"},
        {"\xc2\x85line\xc2\x9fnext.txt", "linenext.txt"},
        {"\xe2\x80\x83 belge.pdf \xe3\x80\x80", "belge.pdf"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"name.", "name"},
        {"fotoğraf çekimi.jpg", "fotoğraf çekimi.jpg"},
        {"bad\xff.txt", "bad\xef\xbf\xbd.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitize_file_name(c.input), c.offered) << '"' << c.input << '"';
    }
}

}  // namespace
}  // namespace murmika::transfer
