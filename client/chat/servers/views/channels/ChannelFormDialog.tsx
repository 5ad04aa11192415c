// Creating a channel (name, type, short description) at a chosen place, or editing a channel's
// name and description. The draft stays in the dialog when the service refuses, with the reason.
import { useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useI18n } from '../../../../foundation/i18n';
import { Dialog } from '../../../../ui/overlays/Dialog';
import type { LayoutTarget } from '../../channelLayout';
import { CHANNEL_TOPIC_MAX, channelDraftValid, channelEditing, type ChannelDraft } from '../../channelEditing';
import type { Channel, ChannelType } from '../../serverRecords';
import { DialogCancelButton } from '../../../../ui/overlays/DialogCancelButton';
import { formSubmitLabelKey } from './formSubmitLabel';

export type ChannelFormMode =
  { kind: 'create'; target: LayoutTarget; categoryName: string | null } | { kind: 'edit'; channel: Channel };

export function ChannelFormDialog({
  serverId,
  mode,
  onClose,
}: {
  serverId: string;
  mode: ChannelFormMode;
  onClose(): void;
}) {
  const { t } = useI18n();
  const creating = mode.kind === 'create';
  const [draft, setDraft] = useState<ChannelDraft>(
    creating
      ? { name: '', type: 'text', topic: '' }
      : { name: mode.channel.name, type: mode.channel.type, topic: mode.channel.topic ?? '' },
  );
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const topicLength = draft.topic.trim().length;

  const submit = async () => {
    if (!channelDraftValid(draft) || busy) return;
    setBusy(true);
    setError(null);
    try {
      if (mode.kind === 'create') await channelEditing.createChannel(serverId, draft, mode.target);
      else await channelEditing.updateChannel(serverId, mode.channel.id, draft);
      onClose();
    } catch (failure) {
      setError(
        errorMessage(failure, creating ? 'channelSidebar.createChannelFailed' : 'channelSidebar.updateChannelFailed'),
      );
      setBusy(false);
    }
  };

  const description = creating
    ? mode.categoryName
      ? t('channelSidebar.modal.createChannelInCategoryBody', { name: mode.categoryName })
      : t('channelSidebar.modal.createChannelBody')
    : t('channelSidebar.modal.editBodyChannel');
  const typeOption = (type: ChannelType, labelKey: string) => (
    <label className="channel-form__choice">
      <input
        type="radio"
        name="channel-type"
        value={type}
        checked={draft.type === type}
        disabled={busy}
        onChange={() => setDraft({ ...draft, type })}
      />
      {t(labelKey)}
    </label>
  );

  return (
    <Dialog
      kicker={t('channelSidebar.modal.channelKicker')}
      title={creating ? t('channelSidebar.modal.createChannelTitle') : mode.channel.name}
      description={description}
      onClose={onClose}
      busy={busy}
      error={error}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button type="submit" form="channel-form" className="button" disabled={busy || !channelDraftValid(draft)}>
            {t(formSubmitLabelKey(creating, busy))}
          </button>
        </>
      }
    >
      <form
        id="channel-form"
        className="channel-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <label>
          {t('channelSidebar.modal.nameLabel')}
          <input
            className="channel-form__input"
            value={draft.name}
            placeholder={t('channelSidebar.modal.channelNamePlaceholder')}
            disabled={busy}
            required
            autoFocus
            onChange={(event) => setDraft({ ...draft, name: event.target.value })}
          />
        </label>
        {creating && (
          <fieldset className="channel-form__types" disabled={busy}>
            <legend>{t('channelSidebar.modal.typeLabel')}</legend>
            {typeOption('text', 'channelSidebar.modal.typeText')}
            {typeOption('voice', 'channelSidebar.modal.typeVoice')}
          </fieldset>
        )}
        <label>
          {t('channelSidebar.modal.topicLabel')}
          <textarea
            className="channel-form__input channel-form__topic"
            value={draft.topic}
            placeholder={t('channelSidebar.modal.topicPlaceholder')}
            disabled={busy}
            rows={2}
            aria-invalid={topicLength > CHANNEL_TOPIC_MAX || undefined}
            onChange={(event) => setDraft({ ...draft, topic: event.target.value })}
          />
          <span
            className={
              topicLength > CHANNEL_TOPIC_MAX
                ? 'channel-form__counter channel-form__counter--over'
                : 'channel-form__counter'
            }
          >
            {topicLength}/{CHANNEL_TOPIC_MAX}
          </span>
        </label>
      </form>
    </Dialog>
  );
}
