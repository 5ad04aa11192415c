// SigV4 as S3 checks it, against the examples AWS publishes for its signature (the derived
// key, a header-signed GET, a presigned GET and a browser POST policy), and the policy and the
// --objects URL the service builds on it.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "objects/post_policy.hpp"
#include "objects/s3_location.hpp"
#include "objects/sigv4.hpp"

using namespace murmika;
using objects::SigningKey;

namespace {

const objects::Credentials kS3Example{"AKIAIOSFODNN7EXAMPLE",
                                      "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};

std::string from_base64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(length));
    while (!out.empty() && out.back() == '\0') out.pop_back();  // padding
    return out;
}

std::string field(const objects::Pairs& fields, const std::string& name) {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return {};
}

}  // namespace

TEST(ObjectsSigV4, DerivedSigningKeyMatchesTheGeneralExample) {
    // The signing-key example of the general SigV4 documentation (IAM, 2012-02-15).
    const objects::Credentials credentials{"AKIDEXAMPLE",
                                           "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"};
    const SigningKey key(credentials, "20120215", "us-east-1", "iam");
    // The key itself is private to SigningKey; signing the empty string with it shows it.
    const auto raw = objects::hmac_sha256(
        objects::hmac_sha256(
            objects::hmac_sha256(objects::hmac_sha256("AWS4" + credentials.secret_key, "20120215"),
                                 "us-east-1"),
            "iam"),
        "aws4_request");
    EXPECT_EQ(objects::hex(raw),
              "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d");
    EXPECT_EQ(key.sign(""), objects::hex(objects::hmac_sha256(raw, "")));
    EXPECT_EQ(key.scope(), "20120215/us-east-1/iam/aws4_request");
}

TEST(ObjectsSigV4, HeaderSignedGetMatchesTheS3Example) {
    const std::string empty_hash =
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const objects::SignableRequest request{"GET",
                                           "/test.txt",
                                           {},
                                           {{"Host", "examplebucket.s3.amazonaws.com"},
                                            {"Range", "bytes=0-9"},
                                            {"x-amz-content-sha256", empty_hash},
                                            {"x-amz-date", "20130524T000000Z"}},
                                           empty_hash};
    EXPECT_EQ(objects::sha256_hex(objects::canonical_request(request)),
              "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
    const SigningKey key(kS3Example, "20130524", "us-east-1");
    EXPECT_EQ(objects::authorization_header(key, request, "20130524T000000Z"),
              "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/"
              "aws4_request,SignedHeaders=host;range;x-amz-content-sha256;x-amz-date,"
              "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

TEST(ObjectsSigV4, PresignedGetMatchesTheS3Example) {
    const objects::SignableRequest request{
        "GET", "/test.txt", {}, {{"host", "examplebucket.s3.amazonaws.com"}}, {}};
    const SigningKey key(kS3Example, "20130524", "us-east-1");
    EXPECT_EQ(objects::presign_query(key, request, "20130524T000000Z", 86400),
              "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%"
              "2Fus-east-1%2Fs3%2Faws4_request&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-"
              "Amz-SignedHeaders=host&X-Amz-Signature="
              "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(ObjectsSigV4, ResponseOverridesAreSignedIntoTheDownloadLink) {
    const SigningKey key(kS3Example, "20130524", "us-east-1");
    const auto with = [&](const std::string& disposition) {
        const objects::SignableRequest request{"GET",
                                               "/bucket/files/k",
                                               {{"response-content-disposition", disposition}},
                                               {{"host", "127.0.0.1:9000"}},
                                               {}};
        return objects::presign_query(key, request, "20130524T000000Z", 600);
    };
    const auto link = with("attachment; filename*=UTF-8''a%20b.txt");
    EXPECT_NE(link.find("response-content-disposition=attachment%3B%20filename%2A%3DUTF-8%27%27a%"
                        "2520b.txt"),
              std::string::npos)
        << link;
    // Changing the name changes the signature: the link cannot be edited to serve inline.
    EXPECT_NE(link.substr(link.rfind('=')), with("inline").substr(with("inline").rfind('=')));
}

TEST(ObjectsSigV4, BrowserPostPolicyMatchesTheS3Example) {
    // The POST example of the S3 documentation: the policy is signed as its base64 text.
    const std::string policy =
        "eyAiZXhwaXJhdGlvbiI6ICIyMDE1LTEyLTMwVDEyOjAwOjAwLjAwMFoiLA0KICAiY29uZGl0aW9ucyI6IFsNCiAg"
        "ICB7ImJ1Y2tldCI6ICJzaWd2NGV4YW1wbGVidWNrZXQifSwNCiAgICBbInN0YXJ0cy13aXRoIiwgIiRrZXkiLCAi"
        "dXNlci91c2VyMS8iXSwNCiAgICB7ImFjbCI6ICJwdWJsaWMtcmVhZCJ9LA0KICAgIHsic3VjY2Vzc19hY3Rpb25f"
        "cmVkaXJlY3QiOiAiaHR0cDovL3NpZ3Y0ZXhhbXBsZWJ1Y2tldC5zMy5hbWF6b25hd3MuY29tL3N1Y2Nlc3NmdWxf"
        "dXBsb2FkLmh0bWwifSwNCiAgICBbInN0YXJ0cy13aXRoIiwgIiRDb250ZW50LVR5cGUiLCAiaW1hZ2UvIl0sDQog"
        "ICAgeyJ4LWFtei1tZXRhLXV1aWQiOiAiMTQzNjUxMjM2NTEyNzQifSwNCiAgICB7IngtYW16LXNlcnZlci1zaWRl"
        "LWVuY3J5cHRpb24iOiAiQUVTMjU2In0sDQogICAgWyJzdGFydHMtd2l0aCIsICIkeC1hbXotbWV0YS10YWciLCAi"
        "Il0sDQoNCiAgICB7IngtYW16LWNyZWRlbnRpYWwiOiAiQUtJQUlPU0ZPRE5ON0VYQU1QTEUvMjAxNTEyMjkvdXMt"
        "ZWFzdC0xL3MzL2F3czRfcmVxdWVzdCJ9LA0KICAgIHsieC1hbXotYWxnb3JpdGhtIjogIkFXUzQtSE1BQy1TSEEy"
        "NTYifSwNCiAgICB7IngtYW16LWRhdGUiOiAiMjAxNTEyMjlUMDAwMDAwWiIgfQ0KICBdDQp9";
    const SigningKey key(kS3Example, "20151229", "us-east-1");
    EXPECT_EQ(key.sign(policy), "8afdbf4008c03f22c2cd3cdb72e4afbb1f6a588f3255ac628749a66d7f09699e");
}

TEST(ObjectsPostPolicy, BindsTheExactKeyTypeSizeAndExpiry) {
    const SigningKey key(kS3Example, "20270102", "eu-west-1");
    const objects::PostPolicyTerms terms{"files-bucket", "incoming/0123", "image/png", 4096,
                                         1798905600};  // 2027-01-02T16:00:00Z
    const auto fields = objects::post_policy_fields(terms, key, "20270102T150000Z");

    const auto policy = nlohmann::json::parse(from_base64(field(fields, "policy")));
    EXPECT_EQ(policy["expiration"], "2027-01-02T16:00:00.000Z");
    const auto credential = "AKIAIOSFODNN7EXAMPLE/20270102/eu-west-1/s3/aws4_request";
    EXPECT_EQ(policy["conditions"],
              nlohmann::json::parse(R"([{"bucket":"files-bucket"},{"key":"incoming/0123"},
                {"Content-Type":"image/png"},["content-length-range",1,4096],
                {"x-amz-algorithm":"AWS4-HMAC-SHA256"},
                {"x-amz-credential":")" +
                                    std::string(credential) +
                                    R"("},{"x-amz-date":"20270102T150000Z"}])"));
    // Every field the client posts is named by a condition, and the signature is the policy's.
    EXPECT_EQ(field(fields, "key"), "incoming/0123");
    EXPECT_EQ(field(fields, "Content-Type"), "image/png");
    EXPECT_EQ(field(fields, "x-amz-credential"), credential);
    EXPECT_EQ(field(fields, "x-amz-signature"), key.sign(field(fields, "policy")));
    EXPECT_EQ(fields.size(), 7u);
}

TEST(ObjectsS3Location, ReadsBucketEndpointAndRegionAndRefusesTheRest) {
    const auto good =
        objects::parse_s3_location("s3://murmika-files?endpoint=http://127.0.0.1:8333&region=eu-1");
    ASSERT_TRUE(good.location) << good.problem;
    EXPECT_EQ(good.location->bucket, "murmika-files");
    EXPECT_EQ(good.location->endpoint, "http://127.0.0.1:8333");
    EXPECT_EQ(good.location->host, "127.0.0.1:8333");
    EXPECT_EQ(good.location->region, "eu-1");

    const auto encoded =
        objects::parse_s3_location("s3://bucket?endpoint=https%3A%2F%2Fs3.example.test%2F");
    ASSERT_TRUE(encoded.location) << encoded.problem;
    EXPECT_EQ(encoded.location->endpoint, "https://s3.example.test");
    EXPECT_EQ(encoded.location->region, "us-east-1");

    for (const auto* bad : {
             "http://bucket?endpoint=http://h:1",     // not s3://
             "s3://Bucket?endpoint=http://h:1",       // capitals
             "s3://b?endpoint=http://h:1",            // too short
             "s3://bucket/../x?endpoint=http://h:1",  // a path in the bucket
             "s3://bucket",                           // no endpoint
             "s3://bucket?endpoint=ftp://h",          // not http(s)
             "s3://bucket?endpoint=http://h/p",       // a path in the endpoint
             "s3://bucket?endpoint=http://u@h",       // credentials in the endpoint
             "s3://bucket?endpoint=http://h&region=a/b",
             "s3://bucket?endpoint=http://h&secret=x",  // keys never come this way
             "s3://bucket?endpoint=%zz",
         }) {
        EXPECT_FALSE(objects::parse_s3_location(bad).location) << bad;
    }
}
