// The title of one permission rule: "@everyone", the role's name in its colour, or the member's
// shown name (a generic label when the role or member is no longer known).
import { useI18n } from '../../../../foundation/i18n';
import type { RuleTitle } from './overrideTargets';

export function RuleHeading({ title }: { title: RuleTitle }) {
  const { t } = useI18n();
  if (title.kind === 'everyone')
    return <span className="override-rule__title">{t('channelSidebar.permissions.baseAccess')}</span>;
  if (title.kind === 'role') {
    return (
      <span className="override-rule__title" style={title.colorHex ? { color: title.colorHex } : undefined}>
        {title.name ?? t('channelSidebar.permissions.roleRule')}
      </span>
    );
  }
  return <span className="override-rule__title">{title.name ?? t('channelSidebar.permissions.memberRule')}</span>;
}
