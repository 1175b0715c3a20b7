/*
 * Builds the JSON object for a route's result or failure; null data becomes {}.
 */
#include "infra/envelope.hpp"

namespace vorlane::dev {

json successEnvelope(const ApiReply& reply) {
  json out = {{"code", kOk}, {"data", reply.data.is_null() ? json::object() : reply.data}};
  if (reply.paged) {
    out["hasmore"] = reply.hasMore;
    out["page_total"] = reply.pageTotal;
  }
  return out;
}

json failureEnvelope(int code, const std::string& text) {
  // A failure carrying kOk would read as success, so it becomes kServiceFault.
  return {{"code", code == kOk ? kServiceFault : code}, {"data", {{"error", text}}}};
}

}  // namespace vorlane::dev
