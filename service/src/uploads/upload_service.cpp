/*
 * Takes a file from a signed upload form to a stored object and back out as a download.
 * create_session() writes a pending row in uploads; the row counts as uploaded once uploaded_at is
 * set, by FormReceiver for a local folder, by settle_confirmation() for a store that receives the
 * forms, or by store_file(). find() sees uploaded rows only, and take() and both download routes
 * go through it. Downloads meet in serve(), which picks the headers and leaves the bytes to the
 * store.
 */
#include "uploads/upload_service.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <map>
#include <system_error>

#include "auth/access_tokens.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/router.hpp"
#include "http/run_again_after.hpp"
#include "http/storage_full.hpp"
#include "objects/local_object_store.hpp"
#include "store/database.hpp"
#include "store/ids.hpp"
#include "uploads/multipart.hpp"
#include "work/worker_pool.hpp"

namespace murmika::uploads {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7f can be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// type "/" subtype, both tokens (RFC 7231), parameters not allowed for stored files.
bool is_media_type(std::string_view type) {
    const auto slash = type.find('/');
    // Both halves must be non-empty, so "/png" and "image/" fail here, before the substr calls
    // below.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return false;
    const auto token = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](unsigned char c) {
            // Neither ';', a space nor a second '/' is in this set, so "text/plain; charset=utf-8"
            // and "a/b/c" are refused.
            return std::isalnum(c) || std::string_view("!#$&-^_.+").find(static_cast<char>(c)) !=
                                          std::string_view::npos;
        });
    };
    return type.size() <= 127 && token(type.substr(0, slash)) && token(type.substr(slash + 1));
}

bool is_image_type(std::string_view type) {
    return type == "image/png" || type == "image/jpeg" || type == "image/gif" ||
           type == "image/webp";
}

// Types served under their own name. Everything else is served as a download so a stored
// page can never run script in the service's origin.
bool is_inline_safe(std::string_view type) {
    // The list is closed for images: "image/svg+xml" and "text/html" match nothing here and go out
    // as downloads.
    return is_image_type(type) || type == "application/pdf" || type == "text/plain" ||
           type.starts_with("audio/") || type.starts_with("video/");
}

bool valid_file_name(std::string_view name) {
    // The limit counts bytes, not characters. Bytes from 0x80 up pass the check below, so names in
    // UTF-8 are accepted.
    if (name.empty() || name.size() > 255) return false;
    return std::none_of(name.begin(), name.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Columns are read by position, so each SELECT passed here must keep this order. Column 5 is
// whatever the query puts there: find() selects size_bytes, await_confirmation() selects
// max_bytes.
StoredObject read_object(const store::Statement& row) {
    StoredObject object;
    object.object_key = row.text(0);
    object.owner_id = row.text(1);
    object.purpose = row.text(2);
    object.file_name = row.text(3);
    object.content_type = row.text(4);
    object.size_bytes = row.integer(5);
    object.is_public = row.boolean(6);
    return object;
}

// What the store holds matches the session: the store enforced the policy already, a store that
// did not is caught here. Some stores add parameters (a charset) to the type they were given.
bool fits_session(const objects::ObjectFacts& facts, std::string_view content_type,
                  std::int64_t max_bytes) {
    // Without a ';' find() gives npos and substr keeps the whole type; "text/plain;charset=utf-8"
    // is cut to "text/plain". Only the store's side is lowered, because create_session() recorded
    // the session's type in lower case.
    const auto stored_type =
        std::string_view(facts.content_type).substr(0, facts.content_type.find(';'));
    return facts.size_bytes > 0 && facts.size_bytes <= max_bytes &&
           lower(stored_type) == content_type;
}

http::Response form_error(int status, std::string_view code, std::string_view message) {
    return http::Response::error(status, code, message);
}

}  // namespace

bool is_valid_object_key(std::string_view key) {
    // Lower-case hex digits and hyphens leave no '/', '.' or quote, so a key that passes can stand
    // in a path, a URL or a JSON string without escaping.
    return key.size() == 36 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
           });
}

UploadRequest read_upload_request(const nlohmann::json& body) {
    UploadRequest request;
    request.file_name = http::required_string(body, "fileName");
    request.content_type = http::required_string(body, "contentType");
    // A missing size gets its own 400 here. Zero and negative sizes pass through and are refused
    // by create_session().
    const auto size = http::optional_integer(body, "size");
    if (!size) {
        throw http::ApiError::bad_request("common.request_invalid", "The field 'size' is required.",
                                          {{"field", "size"}});
    }
    request.size = *size;
    return request;
}

nlohmann::json UploadSession::to_json() const {
    nlohmann::json form = nlohmann::json::object();
    for (const auto& [name, value] : fields) form[name] = value;
    nlohmann::json out = {{"uploadUrl", upload_url}, {"fields", form}, {"objectKey", object_key}};
    // The key publicUrl is left out, not set to null, for objects that are not public.
    if (public_url) out["publicUrl"] = *public_url;
    return out;
}

UploadService::UploadService(store::Database& db, fs::path objects_dir, std::string signing_key,
                             std::string public_origin)
    : db_(db), signer_(std::move(signing_key)), public_origin_(std::move(public_origin)) {
    // Uses the members signer_ and public_origin_, since the parameters of the same purpose have
    // already been moved from.
    auto local = std::make_unique<objects::LocalObjectStore>(std::move(objects_dir), signer_,
                                                             public_origin_);
    // local_ is a plain pointer into the object store_ owns, taken before the move. It stays valid
    // because store_ is not reassigned afterwards.
    local_ = local.get();
    store_ = std::move(local);
}

// local_ stays null here, which is how begin_form() knows to turn form posts away and remove()
// knows to use the workers.
UploadService::UploadService(store::Database& db, std::unique_ptr<objects::ObjectStore> store,
                             std::string signing_key, std::string public_origin)
    : db_(db),
      signer_(std::move(signing_key)),
      public_origin_(std::move(public_origin)),
      store_(std::move(store)) {}

UploadService::~UploadService() = default;

UploadSession UploadService::create_session(const std::string& owner_id,
                                            const UploadRequest& request,
                                            const UploadRules& rules) {
    // From here on the lower-case type is the one recorded and signed; later comparisons lower the
    // other side and rely on this.
    const auto type = lower(request.content_type);
    if (!valid_file_name(request.file_name)) {
        throw http::ApiError::bad_request("uploads.request_invalid", "The file name is not valid.",
                                          {{"field", "fileName"}});
    }
    if (!is_media_type(type) || (rules.images_only && !is_image_type(type))) {
        throw http::ApiError::bad_request("uploads.content_type_invalid",
                                          "This file type is not accepted here.",
                                          {{"field", "contentType"}});
    }
    if (request.size <= 0) {
        throw http::ApiError::bad_request("uploads.request_invalid", "The file is empty.",
                                          {{"field", "size"}});
    }
    // The limit itself is allowed: with the default image rule of 8388608 bytes, a size of 8388608
    // passes and 8388609 gets the 413.
    if (request.size > rules.max_bytes) {
        throw http::ApiError(413, "uploads.file_too_large", "The file is too large.",
                             {{"maxBytes", rules.max_bytes}});
    }
    const auto key = store::new_id();
    // The row and the form share this one expiry, 900 seconds from now.
    const auto expires_at = auth::unix_now() + kFormLifetime.count();
    // max_bytes receives the announced size, not the limit of the rules: a 10240-byte image under
    // an 8 MiB rule is recorded with 10240. uploaded_at is not among the columns; a row counts as
    // pending while it is null.
    db_.prepare(
           "INSERT INTO uploads(object_key, owner_id, purpose, file_name, content_type, max_bytes,"
           " is_public, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(key, owner_id, rules.purpose, request.file_name, type, request.size,
                  rules.is_public, store::now_timestamp(), expires_at)
        .run();
    // The announced size is what the form may carry: a session for a small file never takes a
    // large one.
    auto form = store_->upload_form({key, type, request.size, expires_at});
    UploadSession session;
    session.upload_url = std::move(form.url);
    session.fields = std::move(form.fields);
    session.object_key = key;
    if (rules.is_public) session.public_url = public_url(key);
    return session;
}

std::string UploadService::store_file(const std::string& owner_id, const UploadRequest& request,
                                      const UploadRules& rules, std::string_view bytes) {
    // Goes through create_session() for its checks and its row; the form it prepares is not used.
    const auto session = create_session(owner_id, request, rules);
    const auto size = static_cast<std::int64_t>(bytes.size());
    // The size is compared first, so put() is not called with bytes that differ from the
    // announcement. On a throw the row stays pending and find() does not return it.
    if (size != request.size ||
        !store_->put(session.object_key, lower(request.content_type), bytes)) {
        throw std::runtime_error("The file could not be stored.");
    }
    // Recorded at once for either kind of store, so a later take() finds the object without asking
    // the store.
    db_.prepare("UPDATE uploads SET uploaded_at = ?, size_bytes = ? WHERE object_key = ?")
        .bind_all(store::now_timestamp(), size, session.object_key)
        .run();
    return session.object_key;
}

std::optional<StoredObject> UploadService::find(const std::string& object_key) const {
    auto row = db_.prepare(
        "SELECT object_key, owner_id, purpose, file_name, content_type, size_bytes, is_public"
        " FROM uploads WHERE object_key = ? AND uploaded_at IS NOT NULL");
    row.bind(1, object_key);
    if (!row.step()) return std::nullopt;
    return read_object(row);
}

// Looks for a recorded upload first and asks the store only when there is none.
// await_confirmation() either throws to have the handler run again, or returns because there is
// nothing to confirm, and the check below then gives the 400.
StoredObject UploadService::take(const std::string& object_key, const std::string& owner_id,
                                 const std::string& purpose) const {
    auto object = find(object_key);
    // found_missing_ ends the cycle: without it, the second run after a "missing" answer would ask
    // the store again and throw again, without end.
    if (!object && !store_->receives_forms_itself() && !found_missing_.contains(object_key)) {
        await_confirmation(object_key, owner_id, purpose);
    }
    // An unknown key, another owner and another purpose all get the same answer, so the caller
    // cannot learn that someone else's object exists.
    if (!object || object->owner_id != owner_id || object->purpose != purpose) {
        throw http::ApiError::bad_request("uploads.object_invalid",
                                          "The uploaded file could not be found.",
                                          {{"field", "objectKey"}});
    }
    return *object;
}

void UploadService::await_confirmation(const std::string& object_key, const std::string& owner_id,
                                       const std::string& purpose) const {
    if (!is_valid_object_key(object_key)) return;
    // max_bytes stands where find() has size_bytes, so read_object() puts the session's limit into
    // pending.size_bytes; the lambda below takes it from there as max_bytes.
    auto row = db_.prepare(
        "SELECT object_key, owner_id, purpose, file_name, content_type, max_bytes, is_public"
        " FROM uploads WHERE object_key = ? AND uploaded_at IS NULL");
    row.bind(1, object_key);
    if (!row.step()) return;
    const auto pending = read_object(row);
    // Only the owner's own take for the purpose it was made for may settle an upload.
    if (pending.owner_id != owner_id || pending.purpose != purpose) return;
    // The store's requests take as long as the store does; the network thread goes on serving.
    throw http::RunAgainAfter([this, store = store_, object_key, type = pending.content_type,
                               max_bytes = pending.size_bytes]() -> http::RunAgainAfter::Settle {
        objects::ObjectFacts facts;
        // This outer function only talks to the store, through its own copies and a shared store_.
        // Work on db_ and found_missing_ is left to the function it returns.
        auto outcome = store->confirm(object_key, facts);
        // A file that breaks the session's terms is deleted and then reported as missing, so the
        // client gets the same 400 as for a file that never arrived.
        if (outcome == objects::Confirmation::confirmed && !fits_session(facts, type, max_bytes)) {
            store->remove(object_key);
            outcome = objects::Confirmation::missing;
        }
        return [this, object_key, outcome, size = facts.size_bytes] {
            return settle_confirmation(object_key, outcome, size);
        };
    });
}

// Turns the store's answer into state the repeated handler run will see: a recorded row when
// confirmed, a key in found_missing_ when missing. The returned pointer must be held until that
// run ends, because dropping it erases the key.
std::shared_ptr<void> UploadService::settle_confirmation(const std::string& object_key,
                                                         objects::Confirmation outcome,
                                                         std::int64_t size_bytes) const {
    switch (outcome) {
        // Nothing is recorded, so the row stays pending and a later take() asks the store again.
        case objects::Confirmation::unreachable:
            throw http::ApiError(503, "uploads.storage_unavailable",
                                 "The file store cannot be reached. Try again shortly.");
        case objects::Confirmation::missing: {
            // Told to the handler's next run, which then answers as for an unknown object.
            struct Forget {
                std::set<std::string>& keys;
                // An iterator into a std::set stays valid while other keys come and go, so runs
                // for different objects do not disturb each other.
                std::set<std::string>::iterator key;
                ~Forget() { keys.erase(key); }
            };
            const auto [key, added] = found_missing_.insert(object_key);
            // The key is already there and belongs to an earlier Forget. A second one would erase
            // the same iterator twice.
            if (!added) return nullptr;
            // make_shared builds the Forget in place. Copying a temporary instead would run its
            // destructor at once and erase the key too early.
            return std::make_shared<Forget>(found_missing_, key);
        }
        case objects::Confirmation::confirmed:
            break;
    }
    // Two takes may both have asked about one upload. The condition on uploaded_at lets the first
    // record it and turns the second into an update of no rows.
    db_.prepare(
           "UPDATE uploads SET uploaded_at = ?, size_bytes = ? WHERE object_key = ?"
           " AND uploaded_at IS NULL")
        .bind_all(store::now_timestamp(), size_bytes, object_key)
        .run();
    return nullptr;
}

void UploadService::remove(const std::string& object_key) {
    if (!is_valid_object_key(object_key)) return;
    // The row goes first, so if deleting the file fails there is a file without a row, not a row
    // pointing to a file that is gone.
    db_.prepare("DELETE FROM uploads WHERE object_key = ?").bind_all(object_key).run();
    // Deletes on the calling thread for a local folder, and also for another store when no workers
    // were given.
    if (local_ || !workers_) {
        store_->remove(object_key);
        return;
    }
    // The job holds its own share of the store and a copy of the key, so it needs nothing from
    // this service when it runs. The key goes into the log line unescaped, which the check at the
    // top allows.
    if (!workers_->submit([store = store_, object_key] { store->remove(object_key); })) {
        // Nothing refers to the file any more; the bucket keeps it until someone clears it.
        std::cerr
            << R"({"level":"warning","message":"a removed file stays in the object store: the workers are busy","objectKey":")"
            << object_key << "\"}\n";
    }
}

// Does not look at the object: serve_public() decides on each request whether it may be seen this
// way.
std::string UploadService::public_url(const std::string& object_key) const {
    return public_origin_ + "/storage/public/" + object_key;
}

std::string UploadService::access_url(const std::string& object_key,
                                      std::chrono::seconds lifetime) const {
    // The same number goes into the link and the signature, so changing expires in the link breaks
    // the signature. With the clock at 1000 and the default 600 seconds, the link carries
    // expires=1600.
    const auto expires_at = auth::unix_now() + lifetime.count();
    return public_origin_ + "/storage/objects/" + object_key +
           "?expires=" + std::to_string(expires_at) +
           "&signature=" + signer_.sign_access(object_key, expires_at);
}

// One form post in progress. Fields are small and kept; the file part is checked against the
// signed policy when it starts and then written straight to a temporary file beside its target.
class FormReceiver final : public http::BodySink, private PartHandler {
  public:
    // reader_ receives *this while the members declared after it do not exist yet, so the reader's
    // constructor may keep the handler but must not call it.
    FormReceiver(UploadService& service, const std::string& boundary)
        : service_(service), reader_(boundary, *this) {}

    // Covers a post that breaks off before finish(): its temporary file goes with the receiver.
    // After a successful finish() temporary_ is empty and nothing is deleted.
    ~FormReceiver() override { discard(); }

    std::optional<http::Response> feed(std::string_view bytes) override {
        reader_.feed(bytes);
        // Checked before the reader's state, because a refusal stops the reader by returning false
        // from a callback and carries the more exact answer.
        if (refused_) {
            discard();
            return std::move(refused_);
        }
        if (reader_.state() == MultipartReader::State::malformed) {
            discard();
            return form_error(400, "uploads.form_invalid", "The form is not well formed.");
        }
        return std::nullopt;
    }

    http::Response finish() override {
        if (refused_) return *refused_;
        // Anything but done fails here, including a body that ends before its closing delimiter.
        if (reader_.state() != MultipartReader::State::done) {
            discard();
            return form_error(400, "uploads.form_invalid", "The form is not well formed.");
        }
        // policy_ is set only by an admitted file part, so an empty one means no part named "file"
        // came.
        if (!policy_) return form_error(400, "uploads.form_invalid", "The form carries no file.");
        // Another post of the same form may have finished meanwhile.
        if (!still_pending()) {
            discard();
            return form_error(409, "uploads.already_uploaded", "This form has been used already.");
        }
        std::error_code failed;
        const auto target = service_.local_->path(policy_->object_key);
        // The file moves into place before the row is marked, so an object that find() returns
        // already has its file.
        fs::rename(temporary_, target, failed);
        if (failed) {
            discard();
            return write_failure(failed.value());
        }
        // The temporary name no longer exists; clearing it keeps discard() from acting on it
        // later.
        temporary_.clear();
        try {
            service_.db_
                .prepare("UPDATE uploads SET uploaded_at = ?, size_bytes = ? WHERE object_key = ?")
                .bind_all(store::now_timestamp(), written_, policy_->object_key)
                .run();
        } catch (const std::exception& error) {
            // The file is not recorded as uploaded: it must not stay behind as an orphan.
            std::error_code ignored;
            fs::remove(target, ignored);
            // A database that cannot write for lack of space gets the same answer as a full disk
            // under the file; other errors go on to the caller.
            if (http::is_storage_full(error)) return write_failure(ENOSPC);
            throw;
        }
        return http::Response::no_content();
    }

  private:
    // Form fields and their framing; a real form needs a few kilobytes.
    static constexpr std::size_t kMaxFieldBytes = 64 * 1024;

    // Always returns false, so a callback can write "return refuse(...)": the reader stops and
    // feed() then finds refused_.
    bool refuse(int status, std::string_view code, std::string_view message) {
        refused_ = form_error(status, code, message);
        return false;
    }

    // A full disk is told as such (the client waits and repeats); other write failures as before.
    static http::Response write_failure(int error_number) {
        if (error_number == ENOSPC || error_number == EDQUOT) {
            return form_error(http::kStorageFullStatus, http::kStorageFullCode,
                              http::kStorageFullMessage);
        }
        return form_error(507, "uploads.storage_unavailable", "The file could not be stored.");
    }

    bool refuse_write() {
        // Reads errno, so it must directly follow the failed stream call. Callers set errno to 0
        // beforehand, because streams only report that they failed; a value still 0 leads to the
        // general 507.
        refused_ = write_failure(errno);
        return false;
    }

    // Decides where on_data() sends the bytes that follow: field_ set means a form field, out_ set
    // means the file, neither means they are dropped.
    bool on_part(const PartHeader& header) override {
        if (header.name != "file") {
            if (policy_) return true;  // fields after the file carry no weight
            field_ = header.name;
            // The lookup also creates the entry, so a field sent without content is present as an
            // empty string.
            fields_[header.name].clear();  // a repeated field: the last one counts
            return true;
        }
        field_.reset();
        if (policy_) return refuse(400, "uploads.form_invalid", "Only one file per form.");
        return start_file(header);
    }

    bool on_data(std::string_view bytes) override {
        if (field_) {
            // The sum runs over all fields before the file and is not reduced when a repeated
            // field replaces an earlier one. It is checked before the append, so at most 65536
            // bytes of values are kept.
            field_bytes_ += bytes.size();
            if (field_bytes_ > kMaxFieldBytes)
                return refuse(413, "uploads.form_invalid", "The form fields are too large.");
            fields_[*field_].append(bytes);
            return true;
        }
        if (!out_) return true;  // a part after the file, ignored
        // Counted before writing, so bytes past the limit do not reach the disk: with max_bytes
        // 1000 and 900 written, a piece of 101 makes 1001 and is refused whole.
        written_ += static_cast<std::int64_t>(bytes.size());
        if (written_ > policy_->max_bytes)
            return refuse(413, "uploads.file_too_large", "The file is too large.");
        errno = 0;
        out_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!*out_) return refuse_write();
        return true;
    }

    bool on_part_end() override {
        if (out_) {
            errno = 0;
            // Closing flushes what the stream still buffers, so a full disk may show only here.
            // The result must be read before out_ is reset.
            out_->close();
            const bool ok = !out_->fail();
            out_.reset();
            if (!ok) return refuse_write();
        }
        field_.reset();
        return true;
    }

    // Admits the file part: the signed policy is verified first, then the posted fields are held
    // against it, and only then is a file opened. It sees only fields that came earlier in the
    // body.
    bool start_file(const PartHeader& header) {
        const auto field = [this](const char* name) {
            const auto it = fields_.find(name);
            // An absent field reads as an empty string, so the checks below need no separate case
            // for it.
            return it == fields_.end() ? std::string() : it->second;
        };
        const auto policy = service_.signer_.verify_policy(field("policy"), field("signature"));
        if (!policy) return refuse(403, "uploads.signature_invalid", "The form is not signed.");
        if (policy->expires_at <= auth::unix_now())
            return refuse(403, "uploads.form_expired", "The upload form has expired.");
        // Either spelling of the type field is accepted; when both are present "Content-Type"
        // wins.
        const auto type_field =
            fields_.contains("Content-Type") ? field("Content-Type") : field("content-type");
        // The key and type fields must match the policy. The part's own Content-Type may be
        // absent, but when given it must match too.
        if (field("key") != policy->object_key || lower(type_field) != policy->content_type ||
            (!header.content_type.empty() && lower(header.content_type) != policy->content_type)) {
            return refuse(403, "uploads.signature_invalid", "The form does not match its policy.");
        }
        if (!is_valid_object_key(policy->object_key))
            return refuse(400, "uploads.form_invalid", "The object key is not valid.");
        // Must come before still_pending(), which reads the key from policy_.
        policy_ = policy;
        if (!still_pending())
            return refuse(409, "uploads.already_uploaded", "This form has been used already.");
        // Written beside the target under a name of its own and renamed at the end, so a reader
        // never sees half a file and two posts of one form never share a file.
        temporary_ = service_.local_->path(policy->object_key);
        // Appends to the file name without a separator: a target K and a new id N give K.N.part in
        // the same folder, so the final rename stays within one directory.
        temporary_ += "." + store::new_id() + ".part";
        errno = 0;
        // temporary_ is already set when the file is opened, so discard() also cleans up after a
        // failed open.
        out_.emplace(temporary_, std::ios::binary | std::ios::trunc);
        if (!*out_) return refuse_write();
        return true;
    }

    bool still_pending() const {
        auto pending = service_.db_.prepare(
            "SELECT 1 FROM uploads WHERE object_key = ? AND uploaded_at IS NULL");
        pending.bind(1, policy_->object_key);
        // False for an upload already recorded and equally for a key with no row, such as one
        // removed since the form was made; both lead to the 409.
        return pending.step();
    }

    void discard() {
        // The stream is closed before the file is deleted, since some platforms refuse to delete
        // an open file. Calling this again does nothing, because temporary_ is cleared below.
        out_.reset();
        if (temporary_.empty()) return;
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        temporary_.clear();
    }

    UploadService& service_;
    MultipartReader reader_;
    std::map<std::string, std::string> fields_;
    std::optional<std::string> field_;  // the field being read
    std::size_t field_bytes_ = 0;
    std::optional<UploadPolicy> policy_;  // set once the file part has been admitted
    // Engaged only while the file part is being written; on_data() relies on that to drop later
    // parts.
    std::optional<std::ofstream> out_;
    // Non-empty exactly while there may be a temporary file for discard() to delete.
    fs::path temporary_;
    // Checked against the policy during the transfer and recorded as size_bytes at the end.
    std::int64_t written_ = 0;
    std::optional<http::Response> refused_;
};

// Returns either a receiver or a finished answer, never both, so callers check refused before
// touching the sink.
http::StreamStart UploadService::begin_form(std::string_view content_type) {
    const auto boundary = multipart_boundary(content_type);
    if (!local_) {
        return {nullptr, form_error(404, "uploads.not_found", "Files are stored elsewhere.")};
    }
    if (!boundary) {
        return {nullptr, form_error(400, "uploads.form_invalid", "A multipart form is required.")};
    }
    return {std::make_unique<FormReceiver>(*this, *boundary), std::nullopt};
}

// Runs a body already in memory through the same receiver as a streamed one, as a single piece, so
// both paths apply the same checks.
http::Response UploadService::accept_form(const http::Request& request) {
    auto start = begin_form(request.header("content-type"));
    if (start.refused) return *start.refused;
    if (auto refused = start.sink->feed(request.body)) return *refused;
    return start.sink->finish();
}

http::Response UploadService::serve(const StoredObject& object, std::int64_t expires_at) const {
    objects::DownloadTerms terms;
    const bool inline_safe = is_inline_safe(object.content_type);
    terms.content_type = inline_safe ? object.content_type : "application/octet-stream";
    // The stored name is only a suggestion to the browser, encoded so it cannot break the header.
    std::string encoded;
    for (const unsigned char c : object.file_name) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            encoded.push_back(static_cast<char>(c));
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            encoded += '%';
            // The high four bits give the first digit and the low four the second: a space (0x20)
            // becomes %20, and the UTF-8 bytes 0xC3 0xA9 become %C3%A9.
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    terms.disposition =
        std::string(inline_safe ? "inline" : "attachment") + "; filename*=UTF-8''" + encoded;
    // Private objects must not be stored by caches, or a copy could outlive the link that gave
    // access to it.
    terms.cache_control = object.is_public ? "public, max-age=3600" : "private, no-store";
    terms.expires_at = expires_at;
    return store_->serve(object.object_key, terms);
}

http::Response UploadService::serve_signed(const http::Request& request) const {
    const auto& key = request.param("objectKey");
    const auto expires = request.query_value("expires").value_or("");
    const auto signature = request.query_value("signature").value_or("");
    std::int64_t expires_at = 0;
    try {
        // stoll throws for an empty or non-numeric value and for one too large for the type; each
        // becomes the 403 below.
        expires_at = std::stoll(expires);
    } catch (const std::exception&) {
        return form_error(403, "uploads.link_invalid", "This link is not valid.");
    }
    // The signature is checked before the expiry, so "expired" is told only for a link that was
    // really issued, and an altered expires counts as invalid.
    if (!is_valid_object_key(key) || !signer_.verify_access(key, expires_at, signature)) {
        return form_error(403, "uploads.link_invalid", "This link is not valid.");
    }
    if (expires_at <= auth::unix_now()) {
        return form_error(403, "uploads.link_expired", "This link has expired.");
    }
    // A valid link does not keep its object alive: once remove() has deleted the row, this gives
    // 404.
    const auto object = find(key);
    if (!object) return form_error(404, "uploads.not_found", "The file does not exist.");
    return serve(*object, expires_at);
}

http::Response UploadService::serve_public(const http::Request& request) const {
    const auto& key = request.param("objectKey");
    const auto object = is_valid_object_key(key) ? find(key) : std::nullopt;
    // A private object gets the same 404 as an unknown key, so this route does not reveal that it
    // exists.
    if (!object || !object->is_public) {
        return form_error(404, "uploads.not_found", "The file does not exist.");
    }
    // There is no signed link here, so 0 is passed where serve_signed() gives the link's expiry.
    return serve(*object, 0);
}

void UploadService::add_routes(http::Router& router) {
    // The routes are open to anyone because the form's policy signature, the link's signature or
    // the is_public flag decides access. The handlers capture this, so the service must outlive
    // the router's use of them.
    router.post(
        "/storage/uploads", [this](http::Request& request) { return accept_form(request); },
        http::Access::anyone);
    router.stream("POST", "/storage/uploads", [this](const http::Request& request) {
        return begin_form(request.header("content-type"));
    });
    router.get(
        "/storage/objects/{objectKey}",
        [this](http::Request& request) { return serve_signed(request); }, http::Access::anyone);
    router.get(
        "/storage/public/{objectKey}",
        [this](http::Request& request) { return serve_public(request); }, http::Access::anyone);
}

}  // namespace murmika::uploads
