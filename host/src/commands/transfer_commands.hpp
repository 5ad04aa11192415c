#pragma once
// Attachment download and presigned upload.
#include <map>
#include <memory>
#include <string>

#include "commands/command_answer.hpp"
#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"

namespace murmika::commands {

// Result: the saved file's path, or null when the user cancelled the save dialog.
CommandAnswer download_attachment_to_path(CommandContext& context, const std::string& url,
                                          const std::string& file_name);

// Result: null.
CommandAnswer upload_presigned_post(CommandContext& context, const std::string& url,
                                    const std::map<std::string, std::string>& fields,
                                    const std::string& file_name, const Bytes& file_bytes);

// The same for a file the page is still handing over through the byte drop.
CommandAnswer upload_presigned_post_streamed(CommandContext& context, const std::string& url,
                                             const std::map<std::string, std::string>& fields,
                                             const std::string& file_name,
                                             const std::shared_ptr<IncomingBytes>& file_bytes);

// The same for a file the user picked in the host's chooser: the host reads it from disk.
CommandAnswer upload_presigned_post_picked(CommandContext& context, const std::string& url,
                                           const std::map<std::string, std::string>& fields,
                                           const std::string& file_name,
                                           const transfer::PickedFile& file);

}  // namespace murmika::commands
