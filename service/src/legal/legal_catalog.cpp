/*
 * Holds the legal documents as one JSON value built into the program, and picks from it those a
 * new account must accept. The public catalog route and the registration list read the same value,
 * so the versions shown and the versions required cannot differ.
 */
#include "legal/legal_catalog.hpp"

namespace murmika::legal {

// Built on the first call and then shared; the reference stays valid until the program ends, and
// callers cannot change it.
const nlohmann::json& catalog() {
    // The JSON library turns a brace list into an object when each item is a pair starting with a
    // string, and into an array otherwise. That is why the lists of documents and sections need
    // their own pair of braces around the objects.
    static const nlohmann::json documents = {
        {"documents",
         {{{"slug", "terms-of-service"},
           {"version", "2026-01-15"},
           {"title", "Terms of Service"},
           {"eyebrow", "Murmika"},
           {"summary", "The rules for using Murmika communities, messages and voice rooms."},
           {"updatedAt", "2026-01-15"},
           {"requiredForRegistration", true},
           {"sections",
            {{{"title", "Your account"},
              {"paragraphs",
               {"You are responsible for what happens under your account. Keep your password "
                "to yourself."}},
              {"bullets",
               {"One person per account.", "Use a name that does not impersonate others."}}},
             {{"title", "Conduct"},
              {"paragraphs",
               {"Respect the people you talk to. Server owners and moderators may remove "
                "content and members from their servers."}}}}}},
          {{"slug", "privacy-policy"},
           {"version", "2026-01-15"},
           {"title", "Privacy Policy"},
           {"eyebrow", "Murmika"},
           {"summary", "What we store about you and why."},
           {"updatedAt", "2026-01-15"},
           {"requiredForRegistration", true},
           {"sections",
            {{{"title", "What we keep"},
              {"paragraphs",
               {"Your profile, the servers you join, the messages and files you send, and the "
                "presence you choose to show."}},
              {"bullets",
               {"Passwords are stored only as salted hashes.",
                "Uploaded files are reachable only through links the service signs."}}}}}},
          {{"slug", "community-guidelines"},
           {"version", "2026-01-15"},
           {"title", "Community Guidelines"},
           {"eyebrow", "Murmika"},
           {"summary", "How we keep communities friendly."},
           {"updatedAt", "2026-01-15"},
           {"requiredForRegistration", false},
           {"sections",
            {{{"title", "Be kind"},
              {"paragraphs", {"No harassment, no spam, no illegal content."}}}}}}}}};
    return documents;
}

// Keeps catalog order: at present the terms of service, then the privacy policy, while the
// community guidelines are left out because their flag is false.
std::vector<RequiredDocument> required_documents() {
    std::vector<RequiredDocument> out;
    for (const auto& document : catalog().at("documents")) {
        // at() throws on a missing key, so each document must carry this flag, and a required one
        // also its slug and version.
        if (document.at("requiredForRegistration").get<bool>()) {
            out.push_back({document.at("slug").get<std::string>(),
                           document.at("version").get<std::string>()});
        }
    }
    return out;
}

}  // namespace murmika::legal
