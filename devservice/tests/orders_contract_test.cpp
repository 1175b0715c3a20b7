// member_buy, desktop_payment, member_order and the app's payment against a seeded service.
#include <algorithm>
#include <set>
#include <thread>

#include "service_fixture.hpp"

namespace vorlane::dev::testing {
namespace {

// Takes orders from preview through placement to payment over HTTP and checks the effect on stock,
// cart and order lists. preview returns a hash and the discounts on offer, and place sends them
// back, so the two calls form a pair that has to agree on items, address and member. Payment then
// works on the pay serial that place returns, with the dev endpoints playing the paying member.
// Several tests also move the service's clock to reach expiry limits.
class OrdersContract : public ServiceTest {
 protected:
  // Amounts arrive as formatted text, so everything but digits and the point is dropped:
  // "1,738.80" becomes 1738.8. A minus sign is dropped too, so use it only for amounts that cannot
  // be negative. Text without digits makes stod throw.
  static double money(const json& value) {
    auto text = value.get<std::string>();
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c != '.' && !std::isdigit(c); }),
               text.end());
    return std::stod(text);
  }

  std::int64_t defaultAddress(const std::string& token) {
    auto list = get("/v1/member_address/address_list", {}, token)["data"]["address_list"];
    // Takes the first address listed. at throws on an empty list, so a member without addresses
    // fails the test here.
    return list.at(0)["address_id"].get<std::int64_t>();
  }

  // Returns the cart line's id for a product, or an empty string when the product is not in the
  // cart; tests use the empty result to show that a line has gone.
  std::string cartIdOf(const std::string& token, std::int64_t product) {
    auto reply = get("/v1/member_cart/cart_list", {}, token);
    for (const auto& group : reply["data"]["cart_list"]) {
      for (const auto& line : group["items"]) {
        if (line["items_id"] == product) return std::to_string(line["cart_id"].get<std::int64_t>());
      }
    }
    return "";
  }

  // list holds "id|quantity" entries joined by commas. With cart set the id is a cart line,
  // otherwise a product, so "5001|3" without the cart means three of product 5001.
  json preview(const std::string& token, const std::string& list, std::int64_t address, bool cart) {
    return postForm(
        "/v1/member_buy/buy_step1",
        {{"ifcart", cart ? "1" : "0"}, {"cart_id", list}, {"address_id", std::to_string(address)}}, token);
  }

  // pre is the data object of a successful preview, not the whole reply. It is const, so the keys
  // indexed below have to be present. Every discount the preview offered is accepted.
  json place(const std::string& token, const std::string& list, std::int64_t address, bool cart,
             const json& pre) {
    std::string vouchers;
    for (const auto& [store, info] : pre["store_cart_list"].items()) {
      const auto& v = info["store_voucher_info"];
      if (v.contains("voucher_t_id")) {
        if (!vouchers.empty()) vouchers += ",";
        // Each entry is template, store and a trailing 1, so offers at two stores give
        // "9001|301|1,9003|304|1".
        vouchers += v["voucher_t_id"].get<std::string>() + "|" + store + "|1";
      }
    }
    // A preview without a packet has no rpacket_t_id, and then the field is sent empty.
    std::string rpt = pre["rpt_info"].contains("rpacket_t_id")
                          ? pre["rpt_info"]["rpacket_t_id"].get<std::string>() + "|1"
                          : "";
    return postForm("/v1/member_buy/buy_step2",
                    {{"ifcart", cart ? "1" : "0"},
                     {"cart_id", list},
                     {"address_id", std::to_string(address)},
                     {"vat_hash", pre.value("vat_hash", "")},
                     {"offpay_hash", ""},
                     {"offpay_hash_batch", ""},
                     {"pay_name", "online"},
                     {"rpt", rpt},
                     {"voucher", vouchers},
                     {"invoice_id", ""},
                     {"pay_message", ""},
                     {"pd_pay", ""},
                     {"rcb_pay", ""},
                     {"password", ""},
                     {"fcode", ""}},
                    token);
  }

  json orders(const std::string& token, const std::string& state = "") {
    Fields query = {{"curpage", "1"}, {"page", "20"}, {"limit", "20"}, {"skip_sync", "1"}};
    // Without a state the parameter is left out altogether, which lists orders in all states.
    if (!state.empty()) query.push_back({"state_type", state});
    return get("/v1/member_order/order_list", query, token);
  }

  std::int64_t stockOf(std::int64_t product) {
    return get("/v1/items/items_detail",
               {{"items_id", std::to_string(product)}})["data"]["items_info"]["items_storage"]
        .get<std::int64_t>();
  }

  // member is the one who pays, which need not be the one who placed the order; tests use that to
  // try paying as someone else.
  std::pair<int, json> pay(const std::string& qr, int member) {
    return dev("POST", "/dev/pay", {{"qr", qr}, {"member_id", std::to_string(member)}});
  }
};

TEST_F(OrdersContract, CartCheckoutMakesOneOrderPerStoreUnderOnePaySerial) {
  auto token = signIn("13800000001");
  auto address = defaultAddress(token);
  ASSERT_EQ(postForm("/v1/member_cart/cart_add", {{"items_id", "5001"}, {"quantity", "2"}}, token)["code"],
            0);
  ASSERT_EQ(postForm("/v1/member_cart/cart_add", {{"items_id", "5022"}, {"quantity", "1"}}, token)["code"],
            0);
  // Read before placing, since placing the order is what takes the stock, not paying for it.
  auto stock = stockOf(5022);
  // Cart checkout names cart lines, not products, so the ids are looked up after both adds.
  auto list = cartIdOf(token, 5001) + "|2," + cartIdOf(token, 5022) + "|1";

  auto pre = preview(token, list, address, true);
  ASSERT_EQ(pre["code"], 0) << pre;
  const auto& p = pre["data"];
  // 2 × 19.90 at store 301 (freight 8, under the free-shipping line) and 1 × 1,699 at store 304 (free).
  EXPECT_DOUBLE_EQ(money(p["goods_total"]), 1738.8);
  EXPECT_DOUBLE_EQ(money(p["shipping_fee_total"]), 8);
  EXPECT_EQ(p["store_cart_list"]["301"]["store_voucher_info"]["voucher_t_id"], "9001");
  EXPECT_EQ(p["store_cart_list"]["304"]["store_voucher_info"]["voucher_t_id"], "9003");
  EXPECT_EQ(p["rpt_info"]["rpacket_t_id"], "9101");
  // 1738.80 of goods plus 8 freight, less discounts of 5, 50 and 8, comes to 1683.80. The
  // tolerance absorbs rounding in the floating-point sum.
  EXPECT_NEAR(money(p["order_amount"]), 1738.8 + 8 - 5 - 50 - 8, 1e-9);

  auto placed = place(token, list, address, true, p);
  ASSERT_EQ(placed["code"], 0) << placed;
  auto paySn = placed["data"]["pay_sn"].get<std::string>();
  EXPECT_FALSE(paySn.empty());
  EXPECT_DOUBLE_EQ(money(placed["data"]["pay_amount"]), money(p["order_amount"]));
  EXPECT_EQ(stockOf(5022), stock - 1);
  // Ordered lines leave the cart when the order is placed, before any payment.
  EXPECT_EQ(cartIdOf(token, 5001), "");
  EXPECT_EQ(cartIdOf(token, 5022), "");

  auto pending = orders(token, "1")["data"]["order_group_list"];
  ASSERT_FALSE(pending.empty());
  EXPECT_EQ(pending[0]["pay_sn"], paySn);
  // Two stores give two orders in one group, so a single payment covers both.
  ASSERT_EQ(pending[0]["order_list"].size(), 2u);
  for (const auto& order : pending[0]["order_list"]) EXPECT_EQ(order["order_state"], "10");

  // The vouchers are spent: a second preview offers none.
  ASSERT_EQ(postForm("/v1/member_cart/cart_add", {{"items_id", "5001"}, {"quantity", "2"}}, token)["code"],
            0);
  // The goods are the same two units that earned the store 301 voucher before, so its absence can
  // only come from its having been used.
  auto again = preview(token, cartIdOf(token, 5001) + "|2", address, true)["data"];
  EXPECT_FALSE(again["store_cart_list"]["301"]["store_voucher_info"].contains("voucher_t_id"));
}

TEST_F(OrdersContract, RefusesOthersLinesAddressesStockAndAChangedPreview) {
  auto mine = signIn("13800000001");
  auto theirs = signIn("13800000002");
  auto address = defaultAddress(mine);
  auto theirLine = cartIdOf(theirs, 5002);
  ASSERT_FALSE(theirLine.empty());
  // Another member's cart line or address answers 404, as if it did not exist, and not 403.
  expectFailure(preview(mine, theirLine + "|1", address, true), 404);
  expectFailure(preview(mine, "5001|1", defaultAddress(theirs), false), 404);
  expectFailure(preview(mine, "5005|1", address, false), 403);
  // One more than the current stock is the smallest quantity that has to be refused.
  expectFailure(preview(mine, "5001|" + std::to_string(stockOf(5001) + 1), address, false), 403);
  expectFailure(preview(mine, "5001|0", address, false), 400);
  expectFailure(preview(mine, "x", address, false), 400);

  auto pre = preview(mine, "5001|1", address, false)["data"];
  // The preview was for one unit and the order asks for three, so the hash must be tied to the
  // quantity.
  expectFailure(place(mine, "5001|3", address, false, pre), 403);
  auto tampered = pre;
  // Only the hash differs from the genuine preview, so the refusal cannot come from the items or
  // the address.
  tampered["vat_hash"] = std::string(64, '0');
  expectFailure(place(mine, "5001|1", address, false, tampered), 403);
  // None of the refused attempts above may leave an order behind.
  EXPECT_TRUE(orders(mine, "1")["data"]["order_group_list"].size() == 1u) << "only the seeded unpaid group";
}

TEST_F(OrdersContract, APreviewPlacesOneOrderEvenWhenSubmittedTwiceAtOnce) {
  auto token = signIn("13800000001");
  auto address = defaultAddress(token);
  auto stock = stockOf(5022);
  auto groups = orders(token, "1")["data"]["order_group_list"].size();
  auto pre = preview(token, "5022|1", address, false)["data"];

  // Sized before any thread starts, because each thread writes through a reference to its own
  // element; growing the vector while they run would leave those references dangling.
  std::vector<json> replies(4);
  std::vector<std::thread> submits;
  for (auto& reply : replies) {
    submits.emplace_back([&] { reply = place(token, "5022|1", address, false, pre); });
  }
  // Joining first makes every reply complete before it is read below.
  for (auto& t : submits) t.join();
  auto placed = std::count_if(replies.begin(), replies.end(), [](const json& r) { return r["code"] == 0; });
  // All four submits carry the same hash, so checking it and marking it used must be one atomic
  // step; otherwise two could both pass.
  EXPECT_EQ(placed, 1);
  for (const auto& reply : replies) {
    if (reply["code"] != 0) expectFailure(reply, 403);
  }
  auto again = place(token, "5022|1", address, false, pre);
  expectFailure(again, 403);
  // Down by one, not four: the losing submits must not hold any stock.
  EXPECT_EQ(stockOf(5022), stock - 1);
  EXPECT_EQ(orders(token, "1")["data"]["order_group_list"].size(), groups + 1);

  // Buying the same again takes a new preview.
  auto fresh = preview(token, "5022|1", address, false)["data"];
  // Member, address and items are unchanged, so the hash must also contain something that differs
  // from one preview to the next.
  EXPECT_NE(fresh["vat_hash"], pre["vat_hash"]);
  EXPECT_EQ(place(token, "5022|1", address, false, fresh)["code"], 0);
  EXPECT_EQ(stockOf(5022), stock - 2);
}

TEST_F(OrdersContract, APreviewHashPlacesOnlyForItsMemberAndWithinADay) {
  auto mine = signIn("13800000001");
  auto theirs = signIn("13800000002");
  auto address = defaultAddress(mine);
  auto stock = stockOf(5022);
  // Asks for the same product and quantity, so matching contents alone cannot make this hash work
  // for the other member.
  auto their = preview(theirs, "5022|1", defaultAddress(theirs), false)["data"];
  auto own = preview(mine, "5022|1", address, false)["data"];
  auto borrowed = own;
  borrowed["vat_hash"] = their["vat_hash"];
  expectFailure(place(mine, "5022|1", address, false, borrowed), 403);
  EXPECT_EQ(stockOf(5022), stock);
  // Trying the borrowed hash must not use up the member's own preview, which still places its
  // order.
  EXPECT_EQ(place(mine, "5022|1", address, false, own)["code"], 0) << "the refusal spent nothing";

  auto stale = preview(mine, "5022|1", address, false)["data"];
  // Exactly one day later the hash is already too old, so the limit itself counts as expired. The
  // refusal is 403 and not 401, so the session has to outlast the day.
  advance(86400);
  expectFailure(place(mine, "5022|1", address, false, stale), 403);
  EXPECT_EQ(stockOf(5022), stock - 1);
}

TEST_F(OrdersContract, PaymentCodesAreSingleUseExpireAndBelongToTheMember) {
  auto token = signIn("13800000001");
  auto address = defaultAddress(token);
  auto pre = preview(token, "5022|1", address, false)["data"];
  auto paySn = place(token, "5022|1", address, false, pre)["data"]["pay_sn"].get<std::string>();

  // Asks about the same serial before and after payment; the reason moves from "pending" to
  // "not_pending".
  auto sync = [&] {
    return postForm("/v1/member_order/sync_paid_order", {{"pay_sn", paySn}}, token)["data"];
  };
  EXPECT_EQ(sync()["reason"], "pending");
  auto created = postForm("/v1/desktop_payment/create", {{"pay_sn", paySn}, {"locale", "zh-Hans"}}, token);
  ASSERT_EQ(created["code"], 0) << created;
  auto qr = created["data"]["qr_content"].get<std::string>();
  EXPECT_NE(qr.find(paySn), std::string::npos);

  // A real code shown by the wrong member is a conflict, 409, while a code that matches nothing is
  // 404.
  EXPECT_EQ(pay(qr, 2).first, 409) << "another member cannot pay it";
  EXPECT_EQ(pay(qr + "0", 1).first, 404);
  // Knowing the pay serial is not enough: with a different token the code is not found.
  EXPECT_EQ(pay("vorlane://pay?pay_sn=" + paySn + "&token=00", 1).first, 404);
  // Codes live for 600 seconds, so 601 is just past the end.
  advance(601);
  EXPECT_EQ(pay(qr, 1).first, 409) << "expired";

  // An expired code does not block the order; a new one can be made for the same serial, here
  // without a locale.
  auto fresh = postForm("/v1/desktop_payment/create", {{"pay_sn", paySn}}, token)["data"]["qr_content"];
  EXPECT_EQ(pay(fresh.get<std::string>(), 1).first, 200);
  EXPECT_EQ(pay(fresh.get<std::string>(), 1).first, 409) << "paying twice";
  EXPECT_EQ(sync()["reason"], "not_pending");
  // Once paid, the serial can get no further codes.
  expectFailure(postForm("/v1/desktop_payment/create", {{"pay_sn", paySn}}, token), 403);

  auto other = signIn("13800000002");
  // Another member is told the serial does not exist, whether asking for its state or for a code.
  expectFailure(postForm("/v1/member_order/sync_paid_order", {{"pay_sn", paySn}}, other), 404);
  expectFailure(postForm("/v1/desktop_payment/create", {{"pay_sn", paySn}}, other), 404);
}

TEST_F(OrdersContract, TheAppListsAndPaysOnlyTheMembersLivePaymentCodes) {
  auto token = signIn("13800000001");
  auto address = defaultAddress(token);
  auto pre = preview(token, "5022|2", address, false)["data"];
  auto placed = place(token, "5022|2", address, false, pre)["data"];
  auto paySn = placed["pay_sn"].get<std::string>();
  auto create = [&] {
    return postForm("/v1/desktop_payment/create", {{"pay_sn", paySn}}, token)["data"]["qr_content"];
  };
  // Keeps only the entries for this test's serial, so pending codes from elsewhere cannot upset
  // the counts.
  auto pendingOf = [&](int member) {
    auto [status, reply] = dev("GET", "/dev/pay/pending?member_id=" + std::to_string(member));
    EXPECT_EQ(status, 200);
    json mine = json::array();
    for (const auto& p : reply["items"]) {
      if (p["pay_sn"] == paySn) mine.push_back(p);
    }
    return mine;
  };
  // Pays by the request id from the pending list, the app's way in, where pay uses the text of the
  // QR code.
  auto payRequest = [&](const json& request, int member) {
    return dev("POST", "/dev/pay", {{"request", request}, {"member_id", std::to_string(member)}}).first;
  };

  EXPECT_TRUE(pendingOf(1).empty()) << "no code made yet";
  create();
  auto listed = pendingOf(1);
  ASSERT_EQ(listed.size(), 1u);
  // The pending list gives the amount as a number, while placing the order gave it as formatted
  // text.
  EXPECT_DOUBLE_EQ(listed[0]["amount"].get<double>(), money(placed["pay_amount"]));
  EXPECT_GT(listed[0]["expires_in"].get<int>(), 0);
  EXPECT_LE(listed[0]["expires_in"].get<int>(), 600);
  EXPECT_TRUE(pendingOf(2).empty()) << "another member's codes are not listed";
  EXPECT_EQ(payRequest(listed[0]["request"], 2), 409) << "another member cannot pay it";
  EXPECT_EQ(payRequest("99999999", 1), 404);
  // A negative or non-numeric id is malformed, 400; a well-formed id that matches nothing is 404.
  EXPECT_EQ(payRequest("-3", 1), 400);
  EXPECT_EQ(payRequest("not a number", 1), 400);
  advance(601);
  EXPECT_TRUE(pendingOf(1).empty()) << "expired codes are not listed";
  // An expired request leaves the list but is still recognised, so it answers 409 and not 404.
  EXPECT_EQ(payRequest(listed[0]["request"], 1), 409) << "expired";

  create();
  auto fresh = pendingOf(1);
  // Exactly one: the expired code must not reappear beside its replacement.
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(payRequest(fresh[0]["request"], 1), 200);
  EXPECT_EQ(payRequest(fresh[0]["request"], 1), 409) << "paying twice";
  EXPECT_TRUE(pendingOf(1).empty());
  EXPECT_EQ(postForm("/v1/member_order/sync_paid_order", {{"pay_sn", paySn}}, token)["data"]["reason"],
            "not_pending");
}

TEST_F(OrdersContract, PaymentPostsComeOnlyAsJsonFromTheServiceItself) {
  auto foreign =
      client()->Post("/dev/pay", httplib::Headers{{"Origin", "https://example.com"}},
                     R"({"qr":"vorlane://pay?pay_sn=1&token=2","member_id":"1"})", "application/json");
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  // No Origin is sent here, so the form content type alone must cause the refusal.
  auto form = client()->Post("/dev/pay", "qr=x&member_id=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 415);
  EXPECT_EQ(dev("POST", "/dev/pay", {{"member_id", "1"}}).first, 400) << "neither a code nor a request";
  auto screen = client()->Get("/app/pay");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->status, 200);
  // The page has to name the pending endpoint, or it could not list the codes waiting to be paid.
  EXPECT_NE(screen->body.find("/dev/pay/pending"), std::string::npos);
}

TEST_F(OrdersContract, OrderStatesReadAsTheTabThatListsThem) {
  auto token = signIn("13800000002");
  struct Tab {
    std::string type;
    std::string zh;
    std::string ko;
  };
  // Tab numbers do not follow an order's progress: 5 is awaiting review and comes before 4,
  // completed.
  const std::vector<Tab> tabs = {{"1", "待付款", "결제 대기"},
                                 {"2", "待发货", "배송 대기"},
                                 {"3", "待收货", "수령 대기"},
                                 {"5", "待评价", "후기 대기"},
                                 {"4", "已完成", "완료"}};
  for (const auto& tab : tabs) {
    for (const auto& [locale, word] : {std::pair{"zh-Hans", tab.zh}, std::pair{"ko", tab.ko}}) {
      SCOPED_TRACE(tab.type + " " + locale);
      auto groups = get("/v1/member_order/order_list", {{"state_type", tab.type}, {"locale", locale}},
                        token)["data"]["order_group_list"];
      // Without this an empty tab would pass, because the loops below would check nothing.
      ASSERT_FALSE(groups.empty());
      for (const auto& group : groups) {
        for (const auto& order : group["order_list"]) EXPECT_EQ(order["state_desc"], word);
      }
    }
  }
}

TEST_F(OrdersContract, OrderListFiltersByStateAndOrdersMoveOn) {
  auto token = signIn("13800000002");
  std::set<std::string> seen;
  for (const auto* state : {"1", "2", "3", "5", "4"}) {
    auto groups = orders(token, state)["data"]["order_group_list"];
    ASSERT_FALSE(groups.empty()) << state;
    for (const auto& group : groups) {
      for (const auto& order : group["order_list"]) {
        seen.insert(order["order_state"].get<std::string>());
        EXPECT_FALSE(order["extend_order_goods"].empty());
        EXPECT_FALSE(order["state_desc"].get<std::string>().empty());
      }
    }
  }
  // Comparing the whole set shows that the five tabs together cover these five states and no
  // others.
  EXPECT_EQ(seen, (std::set<std::string>{"10", "20", "30", "40", "50"}));
  auto all = orders(token)["data"]["order_group_list"];
  EXPECT_EQ(all.size(), 5u);
  // At least one seeded group must hold several orders, so that grouping by payment is exercised.
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const json& g) { return g["order_list"].size() > 1; }));
  expectFailure(orders(token, "9"), 400);
  expectFailure(get("/v1/member_order/order_list"), 401);

  auto shipped = orders(token, "2")["data"]["order_group_list"][0]["order_list"][0]["order_id"];
  auto [status, moved] = dev("POST", "/dev/orders/advance", {{"order_id", shipped}});
  EXPECT_EQ(status, 200);
  // The dev endpoint returns the state as a number, while the order list gives it as a string.
  EXPECT_EQ(moved["order_state"], 30);
  auto unpaid = orders(token, "1")["data"]["order_group_list"][0]["order_list"][0]["order_id"];
  // An unpaid order cannot be moved on this way and answers 409, so the endpoint is no way round
  // payment.
  EXPECT_EQ(dev("POST", "/dev/orders/advance", {{"order_id", unpaid}}).first, 409);
}

}  // namespace
}  // namespace vorlane::dev::testing
