// One channel composer: the draft with its mentions, the chosen slash command, the attachments,
// the link-preview choice and the sends in progress. `send` carries out the send rules: commands
// go to their bot, files upload before the message, and the message is handed to the outbox, which
// sends it: the box is empty and ready for the next one at once. A failed command or upload gives
// the user their draft back; sending that same command again reuses its nonce, so it runs once.
import { create } from 'zustand';
import { t } from '../../foundation/i18n';
import type { LinkPreview } from '../messages/messageRecords';
import type { BotCommand } from '../servers/serverRecords';
import { addFiles, rejectionText, type ComposerAttachment, type PickedFile } from './attachmentList';
import {
  acceptMention,
  changeText,
  dismissSuggestions,
  draftFromContent,
  EMPTY_DRAFT,
  encodedValue,
  moveCaret,
  setActiveIndex,
  type Draft,
} from './draft';
import { findFirstLink } from './linkDetection';
import type { MentionLabels } from './mentionTokens';
import type { MentionTrigger } from './mentionTrigger';
import type { MentionSuggestion } from './mentionSuggestions';
import { applyCommandChoice, isCommandText, resolveCommand } from './slashCommands';
import { uploadAttachments, type AttachmentReference, type AttachmentUploader } from './uploadFlow';

export interface SendMessageBody {
  content: string;
  replyToMessageId: string | null;
  attachments: AttachmentReference[];
  linkPreview?: LinkPreview;
  suppressLinkPreview?: true;
}

export interface ComposerServices<F extends PickedFile> {
  api: {
    executeCommand(channelId: string, commandId: string, rawInput: string, identity: { nonce: string }): Promise<unknown>;
  };
  /** Names a command invocation, so the service runs a repeated one once. */
  newNonce(): string;
  /** Hands a message to the outbox; it is sent (and retried) from there. */
  queue(channelId: string, body: SendMessageBody): void;
  uploader: AttachmentUploader<F>;
  replyTargetId(channelId: string): string | null;
  clearReplyTarget(channelId: string): void;
  commands(): readonly BotCommand[];
  mentionLabels(): MentionLabels;
  /** The API error-message rule: the service's code, the network text or the fallback key. */
  describeError(error: unknown, fallbackKey: string): string;
  /** The storage's own reason for refusing a file (e.g. too large), when it gave one. */
  uploadFailureDetail?(error: unknown): string | null;
  notifyError(text: string): void;
  newAttachmentId(): string;
  createPreviewUrl(file: F): string;
  releasePreviewUrl(url: string): void;
  focus(): void;
}

export interface ComposerState<F extends PickedFile> {
  channelId: string | null;
  draft: Draft;
  chosenCommandId: string | null;
  attachments: ComposerAttachment<F>[];
  /** The resolved preview of the current link, when one is shown. */
  linkPreview: LinkPreview | null;
  /** The link whose preview the user dismissed; the send then asks for no preview. */
  dismissedLink: string | null;
  sendingCount: number;
}

export interface ComposerOperations<F extends PickedFile> {
  setChannel(channelId: string | null): void;
  changeText(value: string, caret: number): void;
  moveCaret(caret: number): void;
  dismissSuggestions(): void;
  setActiveIndex(index: number): void;
  acceptMention(trigger: MentionTrigger, item: MentionSuggestion): void;
  chooseCommand(command: BotCommand): void;
  loadDraft(content: string): void;
  addFiles(files: readonly F[]): void;
  removeAttachment(id: string): void;
  clearAttachments(): void;
  setLinkPreview(preview: LinkPreview | null): void;
  dismissLinkPreview(link: string): void;
  /** The draft's link is now `link`: a dismissal of another link no longer applies. */
  followLink(link: string | null): void;
  /** Resolves to true when the message or command went out. */
  send(): Promise<boolean>;
  dispose(): void;
}

export type ComposerStore<F extends PickedFile> = ComposerState<F> & ComposerOperations<F>;

export const UPLOAD_FAILED_KEY = 'chat.uploadFailed';
export const SEND_FAILED_KEY = 'chat.sendFailed';

/** A command that went out without an answer: it may have run, so Enter again repeats its nonce. */
interface UnansweredCommand {
  channelId: string;
  commandId: string;
  rawInput: string;
  nonce: string;
}

export function createComposerStore<F extends PickedFile>(services: ComposerServices<F>) {
  return create<ComposerStore<F>>()((set, get) => {
    let unanswered: UnansweredCommand | null = null;
    const commandNonce = (channelId: string, commandId: string, rawInput: string): string => {
      const same = unanswered?.channelId === channelId && unanswered.commandId === commandId && unanswered.rawInput === rawInput;
      const nonce = same && unanswered ? unanswered.nonce : services.newNonce();
      unanswered = { channelId, commandId, rawInput, nonce };
      return nonce;
    };
    const releaseAll = (list: readonly ComposerAttachment<F>[]) => {
      for (const attachment of list) if (attachment.previewUrl) services.releasePreviewUrl(attachment.previewUrl);
    };
    const clearAttachments = () => {
      const { attachments } = get();
      if (attachments.length === 0) return;
      releaseAll(attachments);
      set({ attachments: [] });
    };

    return {
      channelId: null,
      draft: EMPTY_DRAFT,
      chosenCommandId: null,
      attachments: [],
      linkPreview: null,
      dismissedLink: null,
      sendingCount: 0,

      setChannel: (channelId) => {
        if (get().channelId === channelId) return;
        clearAttachments();
        set({ channelId });
      },
      changeText: (value, caret) => set((state) => ({ draft: changeText(state.draft, value, caret) })),
      moveCaret: (caret) => set((state) => ({ draft: moveCaret(state.draft, caret) })),
      dismissSuggestions: () => set((state) => ({ draft: dismissSuggestions(state.draft) })),
      setActiveIndex: (index) => set((state) => ({ draft: setActiveIndex(state.draft, index) })),
      acceptMention: (trigger, item) => set((state) => ({ draft: acceptMention(state.draft, trigger, item) })),
      chooseCommand: (command) =>
        set((state) => {
          const choice = applyCommandChoice(state.draft.value, command);
          return { draft: changeText(state.draft, choice.value, choice.caret), chosenCommandId: command.id };
        }),
      loadDraft: (content) => set({ draft: draftFromContent(content, services.mentionLabels()) }),

      addFiles: (files) => {
        const { attachments, rejectedCount } = addFiles(get().attachments, files, {
          newId: services.newAttachmentId,
          previewUrl: services.createPreviewUrl,
        });
        if (attachments.length !== get().attachments.length) set({ attachments });
        const rejection = rejectionText(rejectedCount);
        if (rejection) services.notifyError(rejection);
      },
      removeAttachment: (id) => {
        const removed = get().attachments.find((attachment) => attachment.id === id);
        if (!removed) return;
        if (removed.previewUrl) services.releasePreviewUrl(removed.previewUrl);
        set((state) => ({ attachments: state.attachments.filter((attachment) => attachment.id !== id) }));
      },
      clearAttachments,

      setLinkPreview: (linkPreview) => set((state) => (state.linkPreview === linkPreview ? state : { linkPreview })),
      dismissLinkPreview: (link) => set({ dismissedLink: link, linkPreview: null }),
      followLink: (link) => set((state) => (state.dismissedLink === null || state.dismissedLink === link ? state : { dismissedLink: null })),

      send: async () => {
        const state = get();
        const channelId = state.channelId;
        const text = state.draft.value.trim();
        const encoded = encodedValue(state.draft).trim();
        if (!channelId || state.sendingCount > 0) return false;
        if (text === '' && state.attachments.length === 0) return false;

        const resolution = isCommandText(text)
          ? resolveCommand(text, services.commands(), state.chosenCommandId)
          : ({ kind: 'none' } as const);
        if (resolution.kind === 'ambiguous') {
          services.notifyError(t('chat.command.ambiguous'));
          return false;
        }
        const replyToMessageId = services.replyTargetId(channelId);
        if (resolution.kind === 'command' && (state.attachments.length > 0 || replyToMessageId !== null)) {
          services.notifyError(t('chat.command.attachmentsUnsupported'));
          return false;
        }

        const finishSuccessfully = () => {
          const stillHere = get().channelId === channelId;
          set({ draft: EMPTY_DRAFT, chosenCommandId: null });
          services.clearReplyTarget(channelId);
          if (stillHere) clearAttachments();
        };
        const queue = (attachments: AttachmentReference[]) => {
          const link = findFirstLink(text);
          const body: SendMessageBody = { content: encoded, replyToMessageId, attachments };
          const { linkPreview, dismissedLink } = get();
          if (linkPreview) body.linkPreview = linkPreview;
          if (link !== null && link === dismissedLink) body.suppressLinkPreview = true;
          services.queue(channelId, body);
          finishSuccessfully();
        };
        // Without files to upload the message leaves the composer in this same turn, so the next
        // keystrokes land in an empty, enabled box.
        if (resolution.kind !== 'command' && state.attachments.every((attachment) => attachment.objectKey)) {
          queue(state.attachments.map((attachment) => ({ objectKey: attachment.objectKey ?? '', fileName: attachment.file.name })));
          services.focus();
          return true;
        }

        set((current) => ({ sendingCount: current.sendingCount + 1 }));
        let uploadFailed = false;
        try {
          if (resolution.kind === 'command') {
            const nonce = commandNonce(channelId, resolution.command.id, text);
            await services.api.executeCommand(channelId, resolution.command.id, text, { nonce });
            unanswered = null;
            finishSuccessfully();
            return true;
          }
          const uploads = await uploadAttachments({
            channelId,
            uploader: services.uploader,
            attachments: () => get().attachments,
            publish: (attachments) => set({ attachments }),
            describeFailure: (error) => services.describeError(error, UPLOAD_FAILED_KEY),
            failureDetail: services.uploadFailureDetail,
          });
          if (!uploads.ok) {
            uploadFailed = true;
            throw uploads.error;
          }
          queue(uploads.references);
          return true;
        } catch (error) {
          set({ draft: draftFromContent(encoded, services.mentionLabels()) });
          services.notifyError(services.describeError(error, uploadFailed ? UPLOAD_FAILED_KEY : SEND_FAILED_KEY));
          return false;
        } finally {
          set((current) => ({ sendingCount: Math.max(0, current.sendingCount - 1) }));
          services.focus();
        }
      },

      dispose: () => {
        releaseAll(get().attachments);
        set({ attachments: [] });
      },
    };
  });
}
