/*
 * Turns the HTML of a page into a PageMetadata. read_metadata parses the text into a libxml2 tree,
 * and walk goes through it once, collecting raw values in a Found. Only then are Open Graph values
 * preferred over plain ones, text tidied and shortened by clean, and the image address made
 * absolute by absolute_http_url. A value that is absent or comes out blank ends as an empty
 * optional, and a document that cannot be parsed gives a PageMetadata with nothing set.
 */
#include "link_previews/html_metadata.hpp"

#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace murmika::link_previews {

namespace {

// Limits count bytes, not characters, so text outside ASCII is cut after fewer letters.
constexpr std::size_t kTitleLimit = 300;
constexpr std::size_t kDescriptionLimit = 500;
constexpr std::size_t kUrlLimit = 2048;

struct DocDeleter {
    void operator()(htmlDocPtr doc) const { xmlFreeDoc(doc); }
};
// Owns a string that libxml2 allocated for the caller, which has to go back through xmlFree. Null
// stands for "no value".
struct XmlText {
    xmlChar* text = nullptr;
    ~XmlText() { xmlFree(text); }
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Tells a missing attribute (nullopt) from one that is present but empty (an empty string).
std::optional<std::string> attribute(xmlNodePtr node, const char* name) {
    XmlText value{xmlGetProp(node, reinterpret_cast<const xmlChar*>(name))};
    if (!value.text) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value.text));
}

// Collapses white space runs and cuts at a limit without splitting a UTF-8 sequence.
std::optional<std::string> clean(const std::optional<std::string>& raw, std::size_t limit) {
    if (!raw) return std::nullopt;
    std::string out;
    bool space = false;
    for (const unsigned char c : *raw) {
        if (std::isspace(c)) {
            // A space is only remembered here and written before the next visible character.
            // Leading and trailing runs therefore vanish: "  Big \n news " becomes "Big news".
            space = !out.empty();
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(static_cast<char>(c));
    }
    if (out.size() > limit) {
        // out[cut] is the first byte to be dropped. If it is a continuation byte (10xxxxxx), the
        // cut moves back to the start of that character. With limit 300 and a three-byte character
        // at 299 to 301, the cut ends at 299 and the whole character goes.
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Setting a second URL on a handle that already holds one resolves it against the first: "img.png"
// on a page at /a/b.html gives /a/img.png. The base must therefore be set before raw.
std::optional<std::string> absolute_http_url(const std::optional<std::string>& raw,
                                             const std::string& base) {
    if (!raw || raw->size() > kUrlLimit) return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    if (curl_url_set(url.get(), CURLUPART_URL, raw->c_str(), 0) != CURLUE_OK) return std::nullopt;
    // Both stay null unless curl fills them, and curl_free accepts null, so one cleanup serves
    // success and failure alike.
    char* scheme = nullptr;
    char* full = nullptr;
    std::optional<std::string> result;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        (std::string(scheme) == "http" || std::string(scheme) == "https") &&
        curl_url_get(url.get(), CURLUPART_URL, &full, 0) == CURLUE_OK) {
        result = std::string(full);
    }
    curl_free(scheme);
    curl_free(full);
    return result;
}

struct Found {
    std::optional<std::string> title, og_title, og_description, description, og_site, og_image;
};

// Visits siblings in the loop and children by recursion, so in document order, and the first value
// found for a field is kept.
void walk(xmlNodePtr node, Found& found) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            const std::string name = lower(reinterpret_cast<const char*>(node->name));
            if (name == "title" && !found.title) {
                XmlText text{xmlNodeGetContent(node)};
                if (text.text) found.title = std::string(reinterpret_cast<const char*>(text.text));
            } else if (name == "meta") {
                // `property` wins over `name` when a tag has both. Keys are compared in lower
                // case.
                const auto key = lower(
                    attribute(node, "property").value_or(attribute(node, "name").value_or("")));
                // Without a content attribute this is nullopt, so the field stays open for a later
                // tag.
                const auto content = attribute(node, "content");
                if (key == "og:title" && !found.og_title) found.og_title = content;
                if (key == "og:description" && !found.og_description)
                    found.og_description = content;
                if (key == "description" && !found.description) found.description = content;
                if (key == "og:site_name" && !found.og_site) found.og_site = content;
                if ((key == "og:image" || key == "og:image:url") && !found.og_image) {
                    found.og_image = content;
                }
            }
        }
        walk(node->children, found);
    }
}

}  // namespace

PageMetadata read_metadata(std::string_view html, const std::string& page_url) {
    // Pages are read on several fetch threads; libxml2 sets up its globals once, first.
    static const bool parser_ready = (xmlInitParser(), true);
    (void)parser_ready;
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_NONET | HTML_PARSE_NOBLANKS;
    // libxml2 takes the length as an int, hence the clamp. No encoding is passed, which leaves
    // detecting it to the parser; the tree holds UTF-8, as clean expects.
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        htmlReadMemory(html.data(), static_cast<int>(std::min<std::size_t>(html.size(), INT32_MAX)),
                       page_url.c_str(), nullptr, options));
    PageMetadata metadata;
    if (!doc) return metadata;
    Found found;
    walk(xmlDocGetRootElement(doc.get()), found);
    metadata.title = clean(found.og_title ? found.og_title : found.title, kTitleLimit);
    metadata.description =
        clean(found.og_description ? found.og_description : found.description, kDescriptionLimit);
    metadata.site_name = clean(found.og_site, kTitleLimit);
    metadata.image_url = absolute_http_url(clean(found.og_image, kUrlLimit), page_url);
    return metadata;
}

}  // namespace murmika::link_previews
