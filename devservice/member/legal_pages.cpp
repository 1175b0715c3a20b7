// The service's terms of service and privacy policy, as the settings page opens them.
#include <array>

#include "infra/html_text.hpp"
#include "member/wiring.hpp"

namespace vorlane::dev {

namespace {

// kind is the last part of the request path. Both languages have exactly four paragraphs: a fifth
// would not compile, and a shorter list would leave null pointers at the end that documentPage
// would still walk over, so fill all four.
struct Document {
  const char* kind;
  const char* titleZh;
  const char* titleKo;
  std::array<const char*, 4> zh;
  std::array<const char*, 4> ko;
};

// Keep the two languages of a document in the same order, since paragraphs are numbered by
// position and point 3 should say the same in both.
const std::array<Document, 2> kDocuments = {{
    {"service",
     "沃岚服务协议",
     "보란 서비스 이용약관",
     {"沃岚为延边地区的居民提供闲置交易、社区交流、商城购物与会员服务。",
      "会员应如实填写信息，不得发布虚假、违法或侵犯他人权益的内容。",
      "闲置交易由买卖双方自行协商，沃岚提供信息展示、举报与屏蔽等安全工具。",
      "商城订单的价格、库存与支付以服务端记录为准。"},
     {"보란은 연변 지역 주민에게 중고 거래, 커뮤니티, 쇼핑몰과 회원 서비스를 제공합니다.",
      "회원은 정확한 정보를 입력해야 하며 허위·불법 또는 타인의 권리를 침해하는 내용을 게시할 수 없습니다.",
      "중고 거래는 판매자와 구매자가 직접 협의하며, 보란은 정보 표시와 신고·차단 등 안전 도구를 제공합니다.",
      "쇼핑몰 주문의 가격, 재고와 결제는 서비스의 기록을 기준으로 합니다."}},
    {"privacy",
     "沃岚隐私政策",
     "보란 개인정보 처리방침",
     {"我们只收集提供服务所需的信息：手机号、昵称、收货地址与交易记录。",
      "登录凭据保存在您设备的系统凭据库中，不会以明文保存在应用文件里。",
      "您可以随时在账号设置中修改通知、管理地址、解除屏蔽或查看举报记录。",
      "除法律要求外，我们不会向第三方出售或提供您的个人信息。"},
     {"서비스 제공에 필요한 정보만 수집합니다: 휴대폰 번호, 닉네임, 배송지와 거래 기록.",
      "로그인 정보는 기기의 시스템 자격 증명 저장소에 보관되며 앱 파일에 평문으로 저장되지 않습니다.",
      "계정 설정에서 언제든지 알림을 바꾸고 배송지를 관리하며 차단을 해제하거나 신고 기록을 볼 수 있습니다.",
      "법이 요구하는 경우를 제외하고 개인정보를 제3자에게 판매하거나 제공하지 않습니다."}},
}};

// Builds the complete page with its style inline, so it needs no further request. Title and
// paragraphs go through escapeHtml, so the texts above are written as plain text and markup in
// them would be shown as typed.
std::string documentPage(const Document& doc, bool korean) {
  const char* title = korean ? doc.titleKo : doc.titleZh;
  std::string body = "<h1>" + escapeHtml(title) + "</h1><ol>";
  for (const char* paragraph : korean ? doc.ko : doc.zh) body += "<li>" + escapeHtml(paragraph) + "</li>";
  body += "</ol>";
  return std::string("<!doctype html><html lang=\"") + (korean ? "ko" : "zh-Hans") +
         "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
         "content=\"width=device-width,initial-scale=1\">"
         "<title>" +
         escapeHtml(title) +
         "</title><style>body{font-family:sans-serif;max-width:680px;margin:24px auto;padding:0 16px;"
         "line-height:1.7;color:#16211e}li{margin:8px 0}</style></head><body>" +
         body + "</body></html>";
}

}  // namespace

// The handler captures nothing, as kDocuments lives as long as the program. For example,
// /v1/document/privacy?lang=ko gives the Korean privacy policy.
void registerLegalDocuments(httplib::Server& http) {
  // Registered before the API's module/action pattern, which the same path would match.
  http.Get(R"(/v1/document/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
    // Any value other than "ko", or no lang at all, means Chinese, and this also picks the
    // language of the 404 text.
    bool korean = req.get_param_value("lang") == "ko";
    for (const auto& doc : kDocuments) {
      if (req.matches[1] == doc.kind) {
        res.set_content(documentPage(doc, korean), "text/html; charset=utf-8");
        return;
      }
    }
    res.status = 404;
    res.set_content(korean ? "문서를 찾을 수 없습니다" : "文档不存在", "text/plain; charset=utf-8");
  });
}

}  // namespace vorlane::dev
