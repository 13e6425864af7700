-- What the demo data leaves empty and the samples show: the terms of the first quote, the
-- instalments and terms of the first contract, the costs of the car use register, and two
-- cheques of known amounts in place of the generated ones.
UPDATE TQuo SET QuoDeliverMode = '送货上门', QuoDeliverPlace = '需方指定仓库', QuoPayMode = '银行转账',
  QuoPayPlace = '苏州', QuoParagraph01 = '4. 以上价格含 13% 增值税及运费，不含现场安装调试费用。',
  QuoParagraph02 = '5. 交货期：合同生效并收到预付款后 30 个工作日内发货。'
  WHERE QuoACode = 'DBJ0000001';
UPDATE TQuo SET QuoDeliverMode = '送货上门', QuoDeliverPlace = '需方项目现场', QuoPayMode = '银行转账',
  QuoPayPlace = '苏州', QuoBDate = QuoDate, QuoEDate = date(QuoDate, '+1 year'),
  QuoPrepayMentsPC = 30, QuoPrepayMents = round(QuoMoney * 0.3, 2),
  InstallMenttPC01 = 60, InstallMent01 = round(QuoMoney * 0.6, 2),
  InstallMenttPC02 = 10, InstallMent02 = QuoMoney - round(QuoMoney * 0.3, 2) - round(QuoMoney * 0.6, 2),
  QuoParagraph01 = '1. 质量标准：产品符合国家标准 GB 7251.1 及双方确认的技术协议；质保期为验收合格之日起十二个月。',
  QuoParagraph02 = '2. 验收：需方应在货到后七日内验收，逾期未提出书面异议的视为验收合格。',
  QuoParagraph03 = '3. 违约责任：任何一方未按约定履行义务的，应按未履行部分金额的千分之五每日向对方支付违约金。'
  WHERE QuoACode = 'DHT0000004';
UPDATE TPrivateCar SET PCarFuelCosts = 80 + (PCarID * 37) % 300, PCarRoadToll = 15 + (PCarID * 11) % 90;
DELETE FROM TCheck;
INSERT INTO TCheck (PjACode, PjDate, PjMaker, PjSCode, PjType, PjMoney, PjCnMoney, PjUse, PjCurrency, PjPassword,
  PjFkComp, PjFkZh, PjFkBank, PjSkComp, PjSkZh, PjSkBank, PjRemark)
VALUES ('DPJ0000001', '2026-01-15', 'Admin', '30200051 00012345', '转账支票', 128650.5, '壹拾贰万捌仟陆佰伍拾元零伍角',
  '货款', '人民币', '3821 5567 0921 4410', '青岚机电设备有限公司', '6200000000000000000', '华信商业银行苏州高新区支行',
  '杭州电力工程有限公司', '3301 0400 0012 3456', '杭州银行城西支行', '合同 DHT0000004'),
  ('DPJ0000002', '2026-10-30', 'Admin', '30200051 00012346', '转账支票', 1005.05, '壹仟零伍元零伍分', '办公用品',
  '人民币', '', '青岚机电设备有限公司', '6200000000000000000', '华信商业银行苏州高新区支行', '苏州文具商行',
  '3205 0001 1111', '苏州银行', '');
