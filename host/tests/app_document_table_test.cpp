/*
 * Covers the path of an embedded page from its compressed form to the HTML that is served. The
 * fixture compresses two small documents with Brotli, the table resolves a request path to one of
 * them, and decompress_document gives back the original bytes or an error. Further tests check
 * content types and where prepare_served_html inserts the policy and the bridge scripts.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "app/document_table.hpp"
#include "app/index_document.hpp"

namespace murmika::app {
namespace {

// The size variable works both ways: on entry it tells the encoder how much room there is, on
// return it holds the bytes written, to which the buffer is then cut.
std::string compress(const std::string& text) {
    std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// The order of the members matters, since each is initialised from those above it. The documents
// point into index_br and script_br without owning them, so they are valid only while this fixture
// lives, and a copy of it would still point into the first one.
struct Fixture {
    std::string index = "<!doctype html><html><head><title>x</title></head></html>";
    std::string script = std::string(5000, 'a') + "\x00\xff binary" + std::string(3, '\0');
    std::string index_br = compress(index);
    std::string script_br = compress(script);
    std::vector<EmbeddedDocument> documents{
        {"/index.html", reinterpret_cast<const unsigned char*>(index_br.data()), index_br.size(),
         index.size()},
        {"/assets/index-B23pJKhK.js", reinterpret_cast<const unsigned char*>(script_br.data()),
         script_br.size(), script.size()},
    };
};

TEST(DocumentTable, ServesExactBytesAndFallsBackToTheIndex) {
    Fixture f;
    const DocumentTable table(f.documents);
    const auto* script = table.resolve("/assets/index-B23pJKhK.js");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(*decompress_document(*script), f.script);
    // A root, a page route, a missing asset and an empty path all end at the index, so the page
    // can handle its own routes.
    for (const char* unknown : {"/", "/channels/42", "/assets/missing.js", ""}) {
        const auto* document = table.resolve(unknown);
        ASSERT_NE(document, nullptr) << unknown;
        EXPECT_EQ(document->path, "/index.html") << unknown;
    }
    EXPECT_EQ(*decompress_document(*table.resolve("/")), f.index);
}

TEST(DocumentTable, EmptyTableResolvesNothing) {
    const DocumentTable table({});
    EXPECT_EQ(table.resolve("/index.html"), nullptr);
}

TEST(DocumentTable, DamagedDataIsAnErrorNotGarbage) {
    Fixture f;
    auto damaged = f.documents[1];
    // Changes a copy of the entry, leaving the data in place but declaring half of it, so the
    // Brotli stream ends too early.
    damaged.compressed_size /= 2;
    EXPECT_FALSE(decompress_document(damaged));
}

TEST(DocumentTable, ContentTypes) {
    struct Case {
        const char* path;
        const char* type;
    };
    for (const auto& c :
         {Case{"/index.html", "text/html; charset=utf-8"},
          Case{"/assets/index-B23pJKhK.js", "text/javascript; charset=utf-8"},
          Case{"/assets/index-B2qLVcNe.css", "text/css; charset=utf-8"},
          Case{"/assets/128x128-PL7h9DX2.png", "image/png"}, Case{"/favicon.svg", "image/svg+xml"},
          Case{"/rnnoise.wasm", "application/wasm"},
          Case{"/data.bin", "application/octet-stream"}}) {
        EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
    }
}

TEST(ServedHtml, PolicyMetaComesFirstInTheHeadThenTheBridge) {
    // The upper-case tag with an attribute shows that the head is found by more than an exact
    // match. The meta element must come first because a policy given that way does not govern
    // content before it, and the bridge script must run before the page's own.
    const auto html = prepare_served_html(
        "<!doctype html><html lang=\"en\"><HEAD data-x=\"1\"><script src=\"/a.js\"></script>"
        "</HEAD></html>",
        "default-src 'self'", {"/b.js"});
    EXPECT_EQ(html,
              "<!doctype html><html lang=\"en\"><HEAD data-x=\"1\"><meta "
              "http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'\"><script "
              "src=\"/b.js\"></script><script src=\"/a.js\"></script></HEAD></html>");
}

TEST(ServedHtml, HeaderLikeElementsAreNotMistakenForHead) {
    // The input has no head but a tag that begins with the same letters; a new head goes in front
    // and the header stays whole.
    const auto html = prepare_served_html("<header>x</header>", "p", {});
    EXPECT_EQ(html.rfind("<head><meta http-equiv=\"Content-Security-Policy\" content=\"p\">", 0),
              0u);
    EXPECT_NE(html.find("<header>x</header>"), std::string::npos);
}

}  // namespace
}  // namespace murmika::app
