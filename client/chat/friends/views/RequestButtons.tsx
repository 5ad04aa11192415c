// Accept and reject for an incoming friend request, as the search results and the request list
// both offer them.
import { useI18n } from '../../../foundation/i18n';
import { BusyButton } from './BusyButton';

export interface RequestButtonsProps {
  /** The action running for this person, if any. */
  running: string | undefined;
  onAccept(): void;
  onReject(): void;
}

export function RequestButtons({ running, onAccept, onReject }: RequestButtonsProps) {
  const { t } = useI18n();
  return (
    <>
      <BusyButton
        running={running}
        busy={running === 'accept'}
        label={t('social.actions.accept')}
        busyLabel={t('social.actions.accepting')}
        onClick={onAccept}
      />
      <BusyButton
        running={running}
        busy={running === 'reject'}
        variant="secondary"
        label={t('social.actions.reject')}
        busyLabel={t('social.actions.rejecting')}
        onClick={onReject}
      />
    </>
  );
}
