/*
 * Drives collection_server.py, started through TestServer, entirely through its /__control routes.
 * PlanAnswers scripts the answers to the next uploads. Uploads fetches the server's JSON list and
 * decodes each entry into a CollectedUpload. AcceptedRecords flattens the records of the uploads
 * answered "200". Reset sends the reset route.
 */
#include "collection_server.h"

#include <json/json.h>

#include <memory>
#include <stdexcept>

namespace testing_support {

CollectionServer::CollectionServer(const std::vector<std::string>& args) : m_Server("collection_server.py", args) {}

void CollectionServer::PlanAnswers(const std::string& plan, const std::string& then) const {
  const HttpReply reply = m_Server.Get("/__control/answers?plan=" + plan + "&then=" + then);
  // Any status other than 200 throws, so a test never goes on with answers it did not plan.
  if (reply.status != 200) throw std::runtime_error("collection server refused the plan " + plan);
}

std::vector<CollectedUpload> CollectionServer::Uploads() const {
  const HttpReply reply = m_Server.Get("/__control/uploads");
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // A bad status or an unparsable body throws. `errors` holds the parser's message and is empty
  // when only the status failed.
  if (reply.status != 200 ||
      !reader->parse(reply.body.data(), reply.body.data() + reply.body.size(), &root, &errors)) {
    throw std::runtime_error("collection server gave no uploads: " + errors);
  }
  std::vector<CollectedUpload> uploads;
  // jsoncpp treats a missing key as null, so an absent "uploads" yields no entries and absent
  // fields read as empty strings.
  for (const auto& item : root["uploads"]) {
    CollectedUpload upload;
    upload.answer = item["answer"].asString();
    upload.userAgent = item["user_agent"].asString();
    upload.contentType = item["content_type"].asString();
    upload.error = item["error"].asString();
    upload.connection = item["connection"].asString();
    for (const auto& record : item["records"]) upload.records.push_back(record.asString());
    uploads.push_back(std::move(upload));
  }
  return uploads;
}

std::vector<std::string> CollectionServer::AcceptedRecords() const {
  std::vector<std::string> records;
  for (const auto& upload : Uploads()) {
    // Only the answer string "200" counts; uploads answered 500, stall and the like add nothing,
    // and the server's order is kept.
    if (upload.answer == "200") records.insert(records.end(), upload.records.begin(), upload.records.end());
  }
  return records;
}

// Unlike PlanAnswers, the reply's status is not checked here.
void CollectionServer::Reset() const { m_Server.Get("/__control/reset"); }

}  // namespace testing_support
