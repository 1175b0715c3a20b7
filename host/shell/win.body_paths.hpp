#pragma once

#include <memory>
#include <string>

#include "core/body_paths.hpp"
#include "wv2.hpp"

namespace vorlane::shell {

// Answers a request of the page for a body path ("/.forward/<token>" of the page origin) through
// `bodies`: a GET with a stream fed piece by piece as the forwarder gets them, a POST by handing
// the request's content over piece by piece (the answer waits on a deferral until all is in).
// Anything else, an unknown or used token, or another origin's request gets a bare 404.
void serveBodyPath(wv2::ICoreWebView2Environment* environment,
                   wv2::ICoreWebView2WebResourceRequestedEventArgs* args,
                   wv2::ICoreWebView2WebResourceRequest* request, const std::string& path,
                   const std::string& appOrigin, const std::shared_ptr<BodyPaths>& bodies);

}  // namespace vorlane::shell
