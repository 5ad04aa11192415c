// The session's emoji operations, wired to the real service.
import { loadServerSnapshot, serverApi, uploadFile } from '../../../../account/api';
import { createEmojiOperations } from './emojiOperations';

export const emojiOperations = createEmojiOperations({
  api: serverApi,
  uploadFile: (file, flow) => uploadFile(file, flow),
  reloadStructure: loadServerSnapshot,
});
