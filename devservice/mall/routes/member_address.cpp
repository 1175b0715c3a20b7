// member_address: the signed-in member's shipping addresses.
#include "mall/addresses.hpp"
#include "mall/wiring.hpp"

namespace vorlane::dev {

namespace {

// Empty text counts as false, so is_default may be left out. Other spellings, such as "yes", are
// rejected with the parameter's name instead of being read as false.
bool flag(const std::string& text, const std::string& name) {
  if (text.empty() || text == "false" || text == "0") return false;
  if (text == "true" || text == "1") return true;
  throw invalidParameter(name);
}

ApiReply list(Context& ctx) {
  auto member = ctx.requireMember();
  return ApiReply::of({{"address_list", addressList(ctx.db, member)}});
}

ApiReply add(Context& ctx) {
  auto member = ctx.requireMember();
  const auto& req = ctx.req;
  NewAddress address;
  address.trueName = req.required("true_name", 60);
  address.mobPhone = req.text("mob_phone", 30);
  address.telPhone = req.text("tel_phone", 30);
  // Either phone number is enough; when both are empty the error names mob_phone.
  if (address.mobPhone.empty() && address.telPhone.empty()) throw missingParameter("mob_phone");
  address.areaId = req.requiredId("area_id");
  // The area doubles as the city when city_id is absent: area_id 1678 alone stores city 1678.
  address.cityId = req.integer("city_id", address.areaId, 1, INT64_MAX);
  address.areaInfo = req.required("area_info", 120);
  address.address = req.required("address", 300);
  address.makeDefault = flag(req.text("is_default", 10), "is_default");
  // Every field has been checked by now, so a rejected request doesn't reach the table.
  auto id = addAddress(ctx.db, member, address, ctx.now());
  return ApiReply::of({{"address_id", id}});
}

ApiReply setDefault(Context& ctx) {
  auto member = ctx.requireMember();
  auto id = ctx.req.requiredId("address_id");
  // The member goes along with the id, here and in remove, because the id comes from the request
  // and doesn't show whose address it is.
  setDefaultAddress(ctx.db, member, id);
  return ApiReply::of({{"address_id", id}});
}

ApiReply remove(Context& ctx) {
  auto member = ctx.requireMember();
  auto id = ctx.req.requiredId("address_id");
  deleteAddress(ctx.db, member, id);
  return ApiReply::of({{"address_id", id}});
}

}  // namespace

void registerMemberAddress(Router& router) {
  router["member_address/address_list"] = list;
  router["member_address/address_add"] = add;
  router["member_address/address_default_set"] = setDefault;
  router["member_address/address_del"] = remove;
}

}  // namespace vorlane::dev
